#pragma once
// Work on a long run of rows, shared out to worker threads and handed on in order: the calling
// thread cuts the run into blocks one after another (cut), workers make each block's result
// (make), and the calling thread takes the results in the order the blocks were cut (take).
// An export or an import of a million rows keeps every core busy while the file is still written
// front to back, one block at a time, and at most `ahead` blocks are held at once.
//
// Failures come out as they would from doing the blocks one after another: a block's error is
// thrown when its turn to be taken comes, after every block before it was taken; an error of
// cut is thrown after the blocks cut before it. Nothing after the first error is taken. Plain
// C++17.
#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace sheets {

// The worker threads an ordered run uses: one per core, at least one, at most eight.
inline unsigned WorkerCount()
{
    return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

namespace detail {

// What an ordered run shares between the calling thread and its workers: the blocks cut and not
// yet taken, in order, and how far cutting and making have come.
template <class Block, class Result>
class OrderedRun {
public:
    // A worker's loop: makes the next block cut and not yet taken up, until the run stops or
    // every block has been cut and taken up.
    template <class Make>
    void Work(Make& make)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            cutReady_.wait(lock, [&] { return stop_ || nextToMake_ < firstNumber_ + pending_.size() || cutAll_; });
            if (stop_ || nextToMake_ == firstNumber_ + pending_.size()) return;
            Slot& slot = pending_[nextToMake_ - firstNumber_];
            ++nextToMake_;
            lock.unlock();
            MakeInto(make, slot);
            lock.lock();
            slot.done = true;
            madeReady_.notify_all();
        }
    }

    // Tells the workers to take up no other block; each finishes the one it is making.
    void Stop()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        cutReady_.notify_all();
    }

    // Cuts blocks until `ahead` are pending or cut has no more. An error of cut ends the cutting
    // like its end; it is kept to be thrown after the blocks cut before it (ThrowCutError).
    template <class Cut>
    void CutAhead(Cut& cut, std::size_t ahead)
    {
        while (cutting_ && pending_.size() < ahead) {
            Block block;
            bool more = false;
            try {
                more = cut(block);
            } catch (...) {
                cutError_ = std::current_exception();
            }
            std::lock_guard<std::mutex> lock(mutex_);
            if (!more) {
                cutting_ = false;
                cutAll_ = true;
                cutReady_.notify_all();
                break;
            }
            Result result{};
            if (!spare_.empty()) {
                result = std::move(spare_.back());
                spare_.pop_back();
            }
            pending_.push_back(Slot{std::move(block), std::move(result), nullptr, false});
            cutReady_.notify_one();
        }
    }

    bool HasPending() const { return !pending_.empty(); }

    // Has the first pending block made: on this thread when there are no workers (alone), else
    // by waiting until a worker has made it.
    template <class Make>
    void MakeFront(Make& make, bool alone)
    {
        Slot& front = pending_.front();
        if (alone) {
            MakeInto(make, front);
            front.done = true;
            ++nextToMake_;
        } else {
            std::unique_lock<std::mutex> lock(mutex_);
            madeReady_.wait(lock, [&] { return front.done; });
        }
    }

    // Hands the first pending block's result on, or throws its error, and lets the block go; its
    // result is kept to be made again for a later block.
    template <class Take>
    void TakeFront(Take& take)
    {
        Slot& front = pending_.front();
        if (front.error) std::rethrow_exception(front.error);
        take(front.block, front.result);
        spare_.push_back(std::move(front.result));
        std::lock_guard<std::mutex> lock(mutex_);
        pending_.pop_front();
        ++firstNumber_;
    }

    void ThrowCutError() const
    {
        if (cutError_) std::rethrow_exception(cutError_);
    }

private:
    struct Slot {
        Block block;
        Result result;
        std::exception_ptr error;
        bool done = false;
    };

    // Makes a block's result, keeping the error of a make that throws for the block's turn.
    template <class Make>
    static void MakeInto(Make& make, Slot& slot)
    {
        try {
            make(slot.block, slot.result);
        } catch (...) {
            slot.error = std::current_exception();
        }
    }

    std::mutex mutex_;
    std::condition_variable cutReady_, madeReady_;
    std::deque<Slot> pending_;     // cut and not yet taken, in order; a deque keeps each in place
    std::size_t firstNumber_ = 0;  // the number of pending_.front() among all blocks cut
    std::size_t nextToMake_ = 0;   // the number of the next block a worker takes up
    bool stop_ = false, cutAll_ = false;
    bool cutting_ = true;
    std::exception_ptr cutError_;
    std::vector<Result> spare_;  // results taken, to be made again
};

// The worker threads of a run, stopped and joined however the run ends, an error included.
template <class Run>
class WorkerThreads {
public:
    explicit WorkerThreads(Run& run) : run_(run) {}
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;
    ~WorkerThreads()
    {
        run_.Stop();
        for (std::thread& t : threads_) t.join();
    }

    // Starts up to `count` workers making blocks with make; threads that cannot be made are
    // done without (the ones made do the work, or the calling thread alone).
    template <class Make>
    void Start(unsigned count, Make& make)
    {
        try {
            threads_.reserve(count);
            for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this, &make] { run_.Work(make); });
        } catch (const std::system_error&) {
        }
    }

    bool None() const { return threads_.empty(); }

private:
    Run& run_;
    std::vector<std::thread> threads_;
};

}  // namespace detail

// cut(Block&) -> bool: the next block, false when there is none. make(const Block&, Result&):
// the block's result, on a worker thread; it must touch nothing the other blocks touch.
// take(Block&, Result&): hands the result on, on the calling thread. A result taken is used
// again for a later block, so buffers it holds are made once.
template <class Block, class Result, class Cut, class Make, class Take>
void RunInOrder(unsigned workers, std::size_t ahead, Cut cut, Make make, Take take)
{
    detail::OrderedRun<Block, Result> run;
    detail::WorkerThreads<detail::OrderedRun<Block, Result>> threads(run);
    threads.Start(workers, make);
    const bool alone = threads.None();
    ahead = std::max<std::size_t>(ahead, 1);
    for (;;) {
        run.CutAhead(cut, ahead);
        if (!run.HasPending()) break;
        run.MakeFront(make, alone);
        run.TakeFront(take);
    }
    run.ThrowCutError();
}

}  // namespace sheets
