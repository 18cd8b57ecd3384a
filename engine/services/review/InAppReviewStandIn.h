#pragma once
// The review service we ship until a store SDK replaces it. A request completes after a short delay with a
// review ticket; launching with it opens our rating dialog over the game, and the launch completes when the
// player closes the dialog (headless: it closes itself after a few seconds). Either step can be made to
// fail with a chosen error. Operations complete from the frame, on the main thread.
#include <memory>
#include <vector>

#include "engine/services/review/InAppReview.h"

namespace engine {

class InAppReviewDialog;

struct InAppReviewStandInSettings {
    // Forced outcomes; NoError lets the step succeed.
    ReviewErrorCode requestError = ReviewErrorCode::NoError;
    ReviewErrorCode launchError = ReviewErrorCode::NoError;
    double requestSeconds = 0.5;
    // Headless only: the dialog closes itself after this long.
    double headlessDialogSeconds = 3.0;
};

class InAppReviewStandIn {
public:
    // The service every stand-in manager uses; fresh in every new process.
    static InAppReviewStandIn& Get();

    InAppReviewStandIn();
    ~InAppReviewStandIn();

    InAppReviewStandInSettings settings;

    std::shared_ptr<ReviewRequestOperation> Request();
    std::shared_ptr<ReviewOperation> Launch(const ReviewInfo& info);
    // Once per frame, from the scene.
    void OnFrame();

    // --- the dialog, and what tests read
    bool IsDialogOpen() const;
    // What "Not now" and every star do; stars = 0 for "Not now".
    void CloseDialog(int stars = 0);
    const InAppReviewDialog* dialog() const { return _dialog.get(); }
    int requests() const { return _requests; }
    int launches() const { return _launches; }
    // Stars given in the last dialog (0 when closed without rating).
    int lastStars() const { return _lastStars; }

private:
    struct PendingRequest {
        double due;
        std::shared_ptr<ReviewRequestOperation> op;
    };
    double Now() const;

    struct PendingFinish {
        std::shared_ptr<ReviewOperation> op;
        ReviewErrorCode error;
    };

    std::vector<PendingRequest> _pending;
    std::vector<PendingFinish> _finishing;  // completed at the next frame
    std::shared_ptr<ReviewOperation> _launch;
    std::unique_ptr<InAppReviewDialog> _dialog;
    double _openedAt = 0.0;
    int _nextTicket = 1;
    std::vector<int> _tickets;  // issued and not used yet
    int _requests = 0;
    int _launches = 0;
    int _lastStars = 0;
};

}  // namespace engine
