#pragma once
// The store's in-app review flow: request it, then launch it with what the request returned. Both are
// asynchronous operations that complete with an error code. The shipped implementation is the stand-in
// (InAppReviewStandIn.h), which shows our own rating dialog; a store SDK goes behind the same interface.
#include <memory>
#include <string>

#include "engine/routines/Routine.h"

namespace engine {

enum class ReviewErrorCode { NoError, NoNetwork, StoreNotFound, RequestFailed, LaunchFailed, Unknown };

const char* ReviewErrorCodeName(ReviewErrorCode code);

// What a successful request returns; launching needs it.
struct ReviewInfo {
    int id = 0;
};

class ReviewOperation : public AsyncOperation {
public:
    ReviewErrorCode Error() const { return _error; }
    void Finish(ReviewErrorCode error) {
        _error = error;
        Complete();
    }

private:
    ReviewErrorCode _error = ReviewErrorCode::NoError;
};

class ReviewRequestOperation : public ReviewOperation {
public:
    const ReviewInfo& GetResult() const { return _result; }
    void Finish(ReviewErrorCode error, ReviewInfo result) {
        _result = result;
        ReviewOperation::Finish(error);
    }

private:
    ReviewInfo _result;
};

class IReviewManager {
public:
    virtual ~IReviewManager() = default;
    virtual std::shared_ptr<ReviewRequestOperation> RequestReviewFlow() = 0;
    virtual std::shared_ptr<ReviewOperation> LaunchReviewFlow(const ReviewInfo& info) = 0;
};

class InAppReview {
public:
    // A manager of the installed service (the stand-in unless another was installed).
    static std::unique_ptr<IReviewManager> CreateManager();
    using Factory = std::unique_ptr<IReviewManager> (*)();
    // nullptr = back to the stand-in.
    static void SetFactory(Factory factory);
};

}  // namespace engine
