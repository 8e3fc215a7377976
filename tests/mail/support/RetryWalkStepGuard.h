#pragma once

#include "mail/RetryWalk.h"

#include <functional>
#include <utility>

// Sets the retry walk's step seam for as long as it lives: at most recordsPerStep records per
// step, and betweenSteps run after each step with the data lock given back.
class RetryWalkStepGuard
{
public:
    RetryWalkStepGuard(int recordsPerStep, std::function<void()> betweenSteps)
    {
        SetRetryWalkStepSeam(recordsPerStep, std::move(betweenSteps));
    }
    ~RetryWalkStepGuard() { SetRetryWalkStepSeam(0, {}); }
    RetryWalkStepGuard(const RetryWalkStepGuard&) = delete;
    RetryWalkStepGuard& operator=(const RetryWalkStepGuard&) = delete;
};
