#pragma once
// The memory that the request heads still being read may hold together.
//
// A head can be up to 1 MiB, and a connection's read buffer grows to about twice what it holds, so
// a few hundred connections that never finish their heads would hold hundreds of megabytes. The
// page's own heads are a few hundred bytes and arrive whole, so 32 MiB is room for thousands of
// them, or for sixteen maximal ones at once, while bounding what the station can be made to hold.
// Beyond it the heads that have been arriving longest are given up (their connections closed): a
// new head always gets its turn, and what holds the memory longest is what trickles in slowest.
#include <cstddef>
#include <functional>
#include <list>

inline constexpr std::size_t unfinishedHeadsBudget = std::size_t{32} << 20;

class headBudget {
  public:
    explicit headBudget(std::size_t limit) : limit_(limit) {}
    headBudget(const headBudget&) = delete;
    headBudget& operator=(const headBudget&) = delete;

    // One head being read: its share of the budget while it lives.
    class share {
      public:
        // `giveUp` ends the head's connection when the budget needs its memory back.
        share(headBudget& budget, std::function<void()> giveUp);
        ~share();
        share(const share&) = delete;
        share& operator=(const share&) = delete;

        // The head's buffer now holds `bytes`. While all heads together hold more than the limit,
        // the heads begun before this one are given up, the oldest first.
        void hold(std::size_t bytes);

      private:
        struct entry {
            share* owner;
            std::size_t bytes;
            std::function<void()> giveUp;
        };
        friend class headBudget;
        headBudget& budget_;
        std::list<entry>::iterator entry_;
        bool listed_ = true;
    };

    // What the unfinished heads hold together.
    std::size_t held() const { return held_; }

  private:
    std::size_t limit_;
    std::size_t held_ = 0;
    std::list<share::entry> heads_; // oldest first
};
