// in_threads(count, body): runs body(t) in threads t = 0..count-1, released
// together once all have started so that their calls overlap, and joins them.
#ifndef SNTRUP_TESTS_THREADS_H
#define SNTRUP_TESTS_THREADS_H

#include <atomic>
#include <thread>
#include <vector>

template <class Body>
void in_threads(int count, Body body) {
  std::atomic<int> waiting{count};
  std::vector<std::thread> threads;
  for (int t = 0; t < count; ++t)
    threads.emplace_back([&, t] {
      --waiting;
      while (waiting.load() > 0) std::this_thread::yield();
      body(t);
    });
  for (auto &thread : threads) thread.join();
}

#endif
