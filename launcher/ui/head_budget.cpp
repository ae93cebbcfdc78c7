/*
 * Caps the bytes that the listed shares hold together by giving up the oldest first.
 */
#include "ui/head_budget.hpp"

headBudget::share::share(headBudget& budget, std::function<void()> giveUp)
    : budget_(budget),
      entry_(budget.heads_.insert(budget.heads_.end(), entry{this, 0, std::move(giveUp)})) {}

headBudget::share::~share() {
    if (!listed_)
        return;
    budget_.held_ -= entry_->bytes;
    budget_.heads_.erase(entry_);
}

void headBudget::share::hold(std::size_t bytes) {
    if (!listed_)
        return; // given up already
    budget_.held_ = budget_.held_ - entry_->bytes + bytes;
    entry_->bytes = bytes;
    auto& heads = budget_.heads_;
    // Stops at this share's own entry, which stays even when it alone is over the limit.
    while (budget_.held_ > budget_.limit_ && heads.begin() != entry_) {
        entry oldest = std::move(heads.front());
        heads.pop_front();
        budget_.held_ -= oldest.bytes;
        // Unlisted before giveUp runs, so the share's destructor leaves the removed entry alone.
        oldest.owner->listed_ = false;
        oldest.giveUp();
    }
}
