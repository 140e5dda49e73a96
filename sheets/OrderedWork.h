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

// cut(Block&) -> bool: the next block, false when there is none. make(const Block&, Result&):
// the block's result, on a worker thread; it must touch nothing the other blocks touch.
// take(Block&, Result&): hands the result on, on the calling thread. A result taken is used
// again for a later block, so buffers it holds are made once.
template <class Block, class Result, class Cut, class Make, class Take>
void RunInOrder(unsigned workers, std::size_t ahead, Cut cut, Make make, Take take)
{
    struct Slot {
        Block block;
        Result result;
        std::exception_ptr error;
        bool done = false;
    };
    std::mutex mutex;
    std::condition_variable cutReady, madeReady;
    std::deque<Slot> pending;        // cut and not yet taken, in order; a deque keeps each in place
    std::size_t firstNumber = 0;     // the number of pending.front() among all blocks cut
    std::size_t nextToMake = 0;      // the number of the next block a worker takes up
    bool stop = false, cutAll = false;
    std::vector<Result> spare;  // results taken, to be made again

    const auto work = [&] {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            cutReady.wait(lock, [&] { return stop || nextToMake < firstNumber + pending.size() || cutAll; });
            if (stop || nextToMake == firstNumber + pending.size()) return;
            Slot& slot = pending[nextToMake - firstNumber];
            ++nextToMake;
            lock.unlock();
            try {
                make(slot.block, slot.result);
            } catch (...) {
                slot.error = std::current_exception();
            }
            lock.lock();
            slot.done = true;
            madeReady.notify_all();
        }
    };

    // Stops and joins the workers however the run ends, an error included: a worker finishes the
    // block it is making and takes up no other.
    struct Workers {
        std::vector<std::thread> threads;
        std::mutex& mutex;
        std::condition_variable& cutReady;
        bool& stop;
        ~Workers()
        {
            {
                std::lock_guard<std::mutex> lock(mutex);
                stop = true;
            }
            cutReady.notify_all();
            for (std::thread& t : threads) t.join();
        }
    } running{{}, mutex, cutReady, stop};
    try {
        running.threads.reserve(workers);
        for (unsigned i = 0; i < workers; ++i) running.threads.emplace_back(work);
    } catch (const std::system_error&) {
        // Threads that could not be made: the ones made do the work, or this thread alone.
    }
    const bool alone = running.threads.empty();
    ahead = std::max<std::size_t>(ahead, 1);

    std::exception_ptr cutError;
    bool cutting = true;
    for (;;) {
        while (cutting && pending.size() < ahead) {
            Block block;
            bool more = false;
            try {
                more = cut(block);
            } catch (...) {
                cutError = std::current_exception();
            }
            std::lock_guard<std::mutex> lock(mutex);
            if (!more) {
                cutting = false;
                cutAll = true;
                cutReady.notify_all();
                break;
            }
            Result result{};
            if (!spare.empty()) {
                result = std::move(spare.back());
                spare.pop_back();
            }
            pending.push_back(Slot{std::move(block), std::move(result), nullptr, false});
            cutReady.notify_one();
        }
        if (pending.empty()) break;
        Slot& front = pending.front();
        if (alone) {
            try {
                make(front.block, front.result);
            } catch (...) {
                front.error = std::current_exception();
            }
            front.done = true;
            ++nextToMake;
        } else {
            std::unique_lock<std::mutex> lock(mutex);
            madeReady.wait(lock, [&] { return front.done; });
        }
        if (front.error) std::rethrow_exception(front.error);
        take(front.block, front.result);
        spare.push_back(std::move(front.result));
        std::lock_guard<std::mutex> lock(mutex);
        pending.pop_front();
        ++firstNumber;
    }
    if (cutError) std::rethrow_exception(cutError);
}

}  // namespace sheets
