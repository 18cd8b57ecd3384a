/*
 * Plays the store's part in the review flow with timers, tickets and a dialog of our own. A
 * manager forwards to one shared service, which queues each operation and finishes it from
 * OnFrame, driven by a scene module. A request that succeeds issues a ticket, and a launch must
 * present that ticket to open the dialog. Closing the dialog queues the launch's completion, so
 * callers must keep frames running to see either step end.
 */
#include "engine/services/review/InAppReviewStandIn.h"

#include <algorithm>

#include "engine/core/ProcessState.h"
#include "engine/core/Time.h"
#include "engine/platform/Application.h"
#include "engine/scene/Scene.h"
#include "engine/services/review/InAppReviewDialog.h"

namespace engine {
namespace {

class InAppReviewFrame final : public SceneModule {
public:
    void OnPlatformEvents() override { InAppReviewStandIn::Get().OnFrame(); }
};

// Repeated on each request and launch, as the active scene may have changed since the last one.
// With no active scene nothing is attached, and queued operations wait for a later OnFrame.
void AttachToScene() {
    if (Scene* scene = Scene::Active()) scene->GetModule<InAppReviewFrame>();
}

// Holds no state and looks the service up on each call, so a manager keeps working after the
// service has been reset.
class StandInManager final : public IReviewManager {
public:
    std::shared_ptr<ReviewRequestOperation> RequestReviewFlow() override {
        return InAppReviewStandIn::Get().Request();
    }
    std::shared_ptr<ReviewOperation> LaunchReviewFlow(const ReviewInfo& info) override {
        return InAppReviewStandIn::Get().Launch(info);
    }
};

std::unique_ptr<IReviewManager> MakeStandInManager() {
    return std::make_unique<StandInManager>();
}

InAppReview::Factory& InstalledFactory() {
    static InAppReview::Factory factory = nullptr;
    return factory;
}

std::unique_ptr<InAppReviewStandIn>& Service() {
    static std::unique_ptr<InAppReviewStandIn> service;
    static bool registered = false;
    if (!registered) {
        registered = true;
        // Drops the service along with its tickets and queues; the next Get builds a new one, so
        // references from Get must not be kept across a reset.
        ProcessState::Register("InAppReview", [] { Service().reset(); });
    }
    return service;
}

}  // namespace

const char* ReviewErrorCodeName(ReviewErrorCode code) {
    switch (code) {
        case ReviewErrorCode::NoError:
            return "no error";
        case ReviewErrorCode::NoNetwork:
            return "no network";
        case ReviewErrorCode::StoreNotFound:
            return "store not found";
        case ReviewErrorCode::RequestFailed:
            return "request failed";
        case ReviewErrorCode::LaunchFailed:
            return "launch failed";
        case ReviewErrorCode::Unknown:
            return "unknown";
    }
    return "unknown";
}

std::unique_ptr<IReviewManager> InAppReview::CreateManager() {
    Factory f = InstalledFactory();
    return f ? f() : MakeStandInManager();
}

void InAppReview::SetFactory(Factory factory) {
    // Affects managers created from now on; those already handed out stay as they are.
    InstalledFactory() = factory;
}

InAppReviewStandIn& InAppReviewStandIn::Get() {
    auto& s = Service();
    if (!s) s = std::make_unique<InAppReviewStandIn>();
    return *s;
}

// Defined here because the header only forward-declares InAppReviewDialog, and unique_ptr needs
// the full type to delete it.
InAppReviewStandIn::InAppReviewStandIn() = default;
InAppReviewStandIn::~InAppReviewStandIn() = default;

double InAppReviewStandIn::Now() const {
    return Time::realtimeAsDouble();
}

std::shared_ptr<ReviewRequestOperation> InAppReviewStandIn::Request() {
    AttachToScene();
    ++_requests;
    auto op = std::make_shared<ReviewRequestOperation>();
    // The delay is fixed now: a request at 10.0 with the default 0.5 finishes in the first frame
    // at or after 10.5. The forced error is read only then.
    _pending.push_back({Now() + settings.requestSeconds, op});
    return op;
}

std::shared_ptr<ReviewOperation> InAppReviewStandIn::Launch(const ReviewInfo& info) {
    AttachToScene();
    auto op = std::make_shared<ReviewOperation>();
    auto ticket = std::find(_tickets.begin(), _tickets.end(), info.id);
    ReviewErrorCode error = settings.launchError;
    if (ticket == _tickets.end()) {
        error = ReviewErrorCode::LaunchFailed;  // not from a request of ours, or used already
    } else {
        // A ticket is spent by the attempt, even if a forced error, an open dialog or a missing
        // scene keeps the new dialog from showing.
        _tickets.erase(ticket);
    }
    Scene* scene = Scene::Active();
    if (error != ReviewErrorCode::NoError || IsDialogOpen() || !scene) {
        // Like the store: a launch that shows nothing still completes, at the next frame.
        _finishing.push_back({op, error});
        return op;
    }
    ++_launches;
    _launch = op;
    _openedAt = Now();
    _dialog = std::make_unique<InAppReviewDialog>(*scene, [this](int stars) { CloseDialog(stars); });
    return op;
}

bool InAppReviewStandIn::IsDialogOpen() const {
    return _dialog && _dialog->alive();
}

void InAppReviewStandIn::CloseDialog(int stars) {
    // No launch is under way, so a second close neither overwrites the rating nor finishes the
    // operation twice.
    if (!_launch) return;
    _lastStars = stars;
    _finishing.push_back({_launch, ReviewErrorCode::NoError});
    _launch.reset();
    _dialog.reset();
}

void InAppReviewStandIn::OnFrame() {
    double now = Now();
    // The dialog's scene went away: the launch is over.
    if (_launch && !IsDialogOpen()) CloseDialog(0);
    // With the default 3 seconds, a dialog opened at 12.0 closes in the first frame at or after
    // 15.0, counted as no rating.
    if (_launch && Application::isUnattended() && now - _openedAt >= settings.headlessDialogSeconds)
        CloseDialog(0);
    // Due requests leave the queue before any is finished, so a new Request made in response
    // cannot disturb the loop over _pending.
    std::vector<PendingRequest> due;
    for (auto it = _pending.begin(); it != _pending.end();) {
        if (it->due <= now) {
            due.push_back(std::move(*it));
            it = _pending.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& p : due) {
        if (settings.requestError != ReviewErrorCode::NoError) {
            p.op->Finish(settings.requestError, ReviewInfo{});
            continue;
        }
        int ticket = _nextTicket++;
        // Stored before Finish, so a launch made straight from the completion finds it. Tickets
        // start at 1, so the id 0 of a failed request never matches.
        _tickets.push_back(ticket);
        p.op->Finish(ReviewErrorCode::NoError, ReviewInfo{ticket});
    }
    std::vector<PendingFinish> finishing;
    // Swapped out first: a completion queued while these finish waits for the next frame instead
    // of growing the list being walked.
    finishing.swap(_finishing);
    for (auto& f : finishing) f.op->Finish(f.error);
}

}  // namespace engine
