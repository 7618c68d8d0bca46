// The loopback socket's waits: what came before a wait is seen, the peer's
// end ends every receive after the data, and a shutdown from another thread
// ends a waiting accept or receive, also on a socket moved into place. A wait
// that does not end is given up after a generous limit and ended by what
// would end it anyway (a connection, the peer's end), so a fault fails the
// test instead of holding it.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "platform/rapi/wire/wire_socket.h"

namespace {

constexpr auto kAnswerLimit = std::chrono::seconds(30);

// A connected pair: local accepted by a listener that is closed again.
bool Connect(CWireSocket* local, CWireSocket* peer) {
  CWireSocket listener;
  uint16_t port = 0;
  return listener.Listen(&port) && peer->Connect("127.0.0.1", port) && listener.Accept(local);
}

// Runs call on a thread and meanwhile on this one; true when call ended
// within the limit. Otherwise unblock is run so that the thread can be
// joined, and false is returned; a call that even that does not end ends
// the test program with a failure rather than hold it.
template <typename Call, typename Meanwhile, typename Unblock>
bool EndsInTime(Call call, Meanwhile meanwhile, Unblock unblock) {
  std::packaged_task<void()> task(call);
  std::future<void> done = task.get_future();
  std::thread thread(std::move(task));
  meanwhile();
  const bool inTime = done.wait_for(kAnswerLimit) == std::future_status::ready;
  if (!inTime) {
    unblock();
    if (done.wait_for(kAnswerLimit) != std::future_status::ready) {
      std::fprintf(stderr, "a socket wait did not end\n");
      std::fflush(stderr);
      std::_Exit(1);
    }
  }
  thread.join();
  return inTime;
}

TEST(WireSocketTest, DataAndTheEndThatCameBeforeAWaitAreSeen) {
  CWireSocket local, peer;
  ASSERT_TRUE(Connect(&local, &peer));
  ASSERT_TRUE(peer.SendAll("abc", 3));
  peer.Close();
  char data[8] = {};
  int64_t first = -2, second = -2, third = -2;
  bool readable = false;
  EXPECT_TRUE(EndsInTime(
      [&] {
        first = local.Receive(data, sizeof(data));
        // The end was seen with the data already: it still ends the next
        // receives.
        second = local.Receive(data + 3, sizeof(data) - 3);
        readable = local.WaitReadable(0xFFFFFFFF);
        third = local.Receive(data + 3, sizeof(data) - 3);
      },
      [] {}, [&] { local.Shutdown(); }));
  EXPECT_EQ(first, 3);
  EXPECT_EQ(std::string(data, 3), "abc");
  EXPECT_EQ(second, 0);
  EXPECT_TRUE(readable);
  EXPECT_EQ(third, 0);
}

TEST(WireSocketTest, ALongerWaitSeesDataThatCameBeforeIt) {
  CWireSocket local, peer;
  ASSERT_TRUE(Connect(&local, &peer));
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(peer.SendAll("x", 1));
    char byte = 0;
    EXPECT_TRUE(local.WaitReadable(60000));
    EXPECT_TRUE(local.ReceiveAll(&byte, 1));
    EXPECT_EQ(byte, 'x');
  }
  // Nothing to read: a short wait ends without.
  EXPECT_FALSE(local.WaitReadable(10));
}

TEST(WireSocketTest, AShutdownFromAnotherThreadEndsAWaitingAccept) {
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    CWireSocket listener;
    uint16_t port = 0;
    ASSERT_TRUE(listener.Listen(&port));
    bool accepted = true;
    CWireSocket late;
    ASSERT_TRUE(EndsInTime(
        [&] {
          CWireSocket client;
          accepted = listener.Accept(&client);
        },
        // The thread may not have begun to wait yet: both ways must end.
        [&] { listener.Shutdown(); }, [&] { late.Connect("127.0.0.1", port); }));
    EXPECT_FALSE(accepted);
  }
}

TEST(WireSocketTest, AShutdownFromAnotherThreadEndsAWaitingReceiveOfAMovedSocket) {
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    CWireSocket accepted, peer;
    ASSERT_TRUE(Connect(&accepted, &peer));
    CWireSocket local(std::move(accepted));
    EXPECT_FALSE(accepted.IsOpen());
    ASSERT_TRUE(peer.SendAll("y", 1));
    char byte = 0;
    ASSERT_TRUE(local.ReceiveAll(&byte, 1));
    EXPECT_EQ(byte, 'y');
    int64_t received = 1;
    std::promise<void> waiting;
    std::future<void> waitingSeen = waiting.get_future();
    ASSERT_TRUE(EndsInTime(
        [&] {
          waiting.set_value();
          received = local.Receive(&byte, 1);
        },
        [&] {
          waitingSeen.wait();
          local.Shutdown();
        },
        [&] { peer.Close(); }));
    EXPECT_LE(received, 0);
  }
}

}  // namespace
