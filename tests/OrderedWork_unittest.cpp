// Work shared out to threads and handed on in order: results come in the order the blocks were
// cut, whatever order they were made in, and a failure comes out where doing the blocks one
// after another would have met it.
#include "OrderedWork.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Blocks 0..count-1; make gives each block's number as text, take keeps them in order.
struct OrderedRun {
    int count = 0;
    int cut = 0;
    std::vector<std::string> taken;

    template <class Make>
    void Go(unsigned workers, std::size_t ahead, Make make)
    {
        sheets::RunInOrder<int, std::string>(
            workers, ahead,
            [&](int& block) {
                if (cut == count) return false;
                block = cut++;
                return true;
            },
            make, [&](int&, std::string& text) { taken.push_back(text); });
    }
};

std::vector<std::string> Numbers(int count)
{
    std::vector<std::string> numbers;
    for (int i = 0; i < count; ++i) numbers.push_back(std::to_string(i));
    return numbers;
}

TEST(OrderedWork, ResultsComeInTheOrderTheBlocksWereCut)
{
    for (const unsigned workers : {0u, 1u, 2u, 5u}) {
        for (const std::size_t ahead : {std::size_t{1}, std::size_t{3}, std::size_t{40}}) {
            SCOPED_TRACE(std::to_string(workers) + " workers, " + std::to_string(ahead) + " ahead");
            OrderedRun run;
            run.count = 100;
            // Later blocks finish first: each waits a moment longer the earlier it is.
            run.Go(workers, ahead, [](const int& block, std::string& text) {
                volatile int spin = 0;
                for (int i = 0; i < (100 - block) * 1000; ++i) spin = spin + 1;
                text = std::to_string(block);
            });
            EXPECT_EQ(run.taken, Numbers(100));
        }
    }
}

// Block 3 fails only after block 9 has failed: the failure thrown is block 3's, after blocks 0
// to 2 were taken, and nothing after them.
TEST(OrderedWork, TheFirstFailureInOrderIsThrownNotTheFirstInTime)
{
    std::mutex mutex;
    std::condition_variable laterFailed;
    bool nineFailed = false;
    OrderedRun run;
    run.count = 20;
    try {
        run.Go(2, 16, [&](const int& block, std::string& text) {
            if (block == 3) {
                std::unique_lock<std::mutex> lock(mutex);
                laterFailed.wait(lock, [&] { return nineFailed; });
                throw std::runtime_error("block 3");
            }
            if (block == 9) {
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    nineFailed = true;
                }
                laterFailed.notify_all();
                throw std::runtime_error("block 9");
            }
            text = std::to_string(block);
        });
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "block 3");
    }
    EXPECT_EQ(run.taken, Numbers(3));
}

TEST(OrderedWork, AFailureToCutComesAfterTheBlocksCutBeforeIt)
{
    for (const unsigned workers : {0u, 2u}) {
        std::vector<int> taken;
        int cut = 0;
        try {
            sheets::RunInOrder<int, int>(
                workers, 4,
                [&](int& block) {
                    if (cut == 6) throw std::runtime_error("cannot cut block 6");
                    block = cut++;
                    return true;
                },
                [](const int& block, int& result) { result = block * 10; },
                [&](int&, int& result) { taken.push_back(result); });
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "cannot cut block 6");
        }
        EXPECT_EQ(taken, (std::vector<int>{0, 10, 20, 30, 40, 50}));
    }
}

TEST(OrderedWork, AFailureToTakeStopsTheRun)
{
    for (const unsigned workers : {0u, 2u}) {
        std::atomic<int> made{0};
        int cut = 0;
        std::vector<int> taken;
        try {
            sheets::RunInOrder<int, int>(
                workers, 4,
                [&](int& block) {
                    if (cut == 1000) return false;
                    block = cut++;
                    return true;
                },
                [&](const int& block, int& result) {
                    ++made;
                    result = block;
                },
                [&](int&, int& result) {
                    if (result == 2) throw std::runtime_error("disk full");
                    taken.push_back(result);
                });
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "disk full");
        }
        EXPECT_EQ(taken, (std::vector<int>{0, 1}));
        // At most the blocks cut ahead were made: the run stopped where it failed.
        EXPECT_LE(made.load(), 2 + 4);
        EXPECT_LE(cut, 3 + 4);
    }
}

}  // namespace
