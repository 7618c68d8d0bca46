#pragma once
// Calls that may not come back in time (a device that stops answering), run
// on worker threads of a CBoundedCalls and waited for at most a limit, so
// that no caller is held by them: a user-interface thread keeps its windows
// answering while it waits (IBoundedCallWaiter), and a thread that is asked
// to stop waits only a little longer (CBoundedCallStopScope).
//
// A call given up on: its caller was answered NoAnswer and went on, while
// the work goes on on its thread until it returns. So a work owns what it
// reads and writes (copies, shared results), and may ask whether it was
// given up on, so that what its caller told stays true. While such a call
// still runs, every further call of the object answers NoAnswer at once,
// without a thread: no second thread is left behind one that waits already.
//
// Threads: the object owns its worker threads, each joined, never detached
// (a Windows threads library can lose a thread detached while another
// ends). A thread whose call has ended waits, idle, for the next call for a
// while (SetIdleThreads), so that frequent calls do not each make a thread.
// The destructor ends the idle threads at once and joins every thread that
// ends within its end limit (SetEndLimit): a call given up on ends there
// once what it waits for answers or goes (a device that disconnects). A
// thread still inside a call after that limit is handed to a process-wide
// list, which joins it once its call has returned (when any CBoundedCalls
// next makes a thread or is destroyed; LingeringThreadCount): the
// destructor returns in time, and no thread is detached or destroyed
// unjoined (one still in its call when the process ends is left to the
// process's end).
//
// Portable: std::thread only. Every member may be used from any thread; a
// CBoundedSeries by one thread at a time.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

// How a call within the limit ended.
enum class ECallAnswer {
  Done,      // the work ran and reported success
  Failed,    // the work reported failure, or no thread could be made
  NoAnswer,  // not answered within the limit (given up on), or not run at
             // all because a call given up on still runs
};

// How a caller waits for a call: a user-interface thread keeps its windows
// painted and answering meanwhile (and may end the wait early, as a Cancel
// does: the call is then given up on).
class IBoundedCallWaiter {
 public:
  virtual ~IBoundedCallWaiter() = default;
  // Whether the calling thread waits through WaitFor (otherwise it waits on
  // the call itself).
  virtual bool WaitsOnThisThread() = 0;
  // Waits until ended() gives true or limitMs have passed, whichever comes
  // first; true when ended() did. ended() may be called at any time.
  virtual bool WaitFor(const std::function<bool()>& ended, uint32_t limitMs) = 0;
};

// Whether the caller has given up on the call. Any thread, at any time.
using CallGivenUpTest = std::function<bool()>;
// The work of one call, on a worker thread; true when it succeeded. It is
// destroyed on that thread once it has returned.
using BoundedWork = std::function<bool(const CallGivenUpTest& givenUp)>;
// What a worker thread does around its calls, on that thread: called with
// true before its first call, false after its last (a COM apartment joined
// and left, a per-thread session made and ended).
using BoundedThreadHook = std::function<void(bool enter)>;

// How much longer a call is waited for once the waiting thread has been
// asked to stop (CBoundedCallStopScope): one that answers finishes, one that
// hangs is given up on.
inline constexpr uint32_t kBoundedCallStopGraceMs = 500;
// The idle threads kept by default, and for how long each.
inline constexpr size_t kBoundedIdleThreads = 2;
inline constexpr uint32_t kBoundedThreadIdleMs = 60000;
// How long the destructor waits by default for threads still inside a call.
inline constexpr uint32_t kBoundedCallsEndLimitMs = 500;

// Names, for the thread that makes it, what tells that thread it has been
// asked to stop (a program's worker, for as long as it runs); a call it
// waits for (without a waiter that waits on this thread) is then given up
// on after kBoundedCallStopGraceMs. stopping is asked from that thread only.
class CBoundedCallStopScope {
 public:
  CBoundedCallStopScope(bool (*stopping)(void* context), void* context);
  // Puts back what the thread had before.
  ~CBoundedCallStopScope();
  CBoundedCallStopScope(const CBoundedCallStopScope&) = delete;
  CBoundedCallStopScope& operator=(const CBoundedCallStopScope&) = delete;

  // Whether the calling thread has named a test and it says stop.
  static bool IsStopRequested();

 private:
  bool (*m_previous)(void*);
  void* m_previousContext;
};

struct SBoundedCallsCore;
struct SBoundedJob;

// A series of calls on one worker thread (a session that must be used from
// the thread that made it), each waited for within the series' limit.
class CBoundedSeries {
 public:
  // Made by CBoundedCalls::OpenSeries.
  CBoundedSeries(std::shared_ptr<SBoundedCallsCore> core, std::shared_ptr<SBoundedJob> job, uint32_t limitMs,
                 IBoundedCallWaiter* waiter);
  // Ends the series (its close runs on its thread), waited for as a call;
  // one given up on ends on its thread by itself.
  ~CBoundedSeries();
  CBoundedSeries(const CBoundedSeries&) = delete;
  CBoundedSeries& operator=(const CBoundedSeries&) = delete;

  // Runs step on the series' thread and waits for it within the limit: Done
  // or Failed as step reports, NoAnswer when it was not answered in time.
  // Then the series is given up on: every later call answers NoAnswer at
  // once, and its thread ends the series once step returns. step owns what
  // it touches, as a BoundedWork does, and is destroyed on the thread.
  ECallAnswer Call(std::function<bool()> step);
  // Whether a call of the series was given up on (or the series ended with
  // its CBoundedCalls).
  bool WasGivenUp() const { return m_givenUp; }

 private:
  std::shared_ptr<SBoundedCallsCore> m_core;
  std::shared_ptr<SBoundedJob> m_job;
  uint32_t m_limitMs;
  IBoundedCallWaiter* m_waiter;
  bool m_givenUp = false;
};

class CBoundedCalls {
 public:
  CBoundedCalls();
  // Ends the idle threads at once, waits at most the end limit for those
  // still in a call (a series still open is ended: its close runs, and its
  // later calls answer NoAnswer), and hands any still in a call then to the
  // process-wide list (see above).
  ~CBoundedCalls();
  CBoundedCalls(const CBoundedCalls&) = delete;
  CBoundedCalls& operator=(const CBoundedCalls&) = delete;

  // Settings, made before the first call.
  // The hook of every worker thread (none unless set).
  void SetThreadHook(BoundedThreadHook hook);
  // At most count threads wait idle for the next call, each for idleMs
  // (kBoundedIdleThreads, kBoundedThreadIdleMs unless set; 0 keeps none).
  void SetIdleThreads(size_t count, uint32_t idleMs);
  // How long the destructor waits for threads still in a call
  // (kBoundedCallsEndLimitMs unless set).
  void SetEndLimit(uint32_t ms);
  // Runs every call on the calling thread, waited for without a limit, in
  // place of a worker thread: for fuzz targets over a device that cannot
  // hang (or not yet), which then pay no hand-over between threads per
  // call. What the works do, how they are answered and a series' order stay
  // as they are; no call is given up on and no thread is made. Unlike the
  // other settings it may change between calls: each call and series runs
  // as was set when it began.
  void SetRunOnCallingThread(bool onCaller);

  // Runs work on a worker thread (an idle one when there is one) and waits
  // for it at most limitMs, through waiter (may be null) when it waits on
  // the calling thread: Done or Failed as work reports; NoAnswer when it was
  // not answered in time (it goes on, counted among the calls given up on,
  // until it returns), and at once, work not run, while a call given up on
  // still runs. Failed without work or when no thread can be made.
  ECallAnswer Run(BoundedWork work, uint32_t limitMs, IBoundedCallWaiter* waiter = nullptr);

  // Runs open on a worker thread within limitMs, as Run does, and when it
  // succeeded holds that thread for the series of calls that follow
  // (CBoundedSeries, each within limitMs through waiter). close (may be
  // null) runs on the thread last, whether open succeeded or not, once the
  // series is ended or given up on. Null unless open was answered with
  // success; *answer (may be null) says how it was answered.
  std::unique_ptr<CBoundedSeries> OpenSeries(BoundedWork open, std::function<void()> close, uint32_t limitMs,
                                             IBoundedCallWaiter* waiter = nullptr,
                                             ECallAnswer* answer = nullptr);

  // Whether a call given up on (a series' too) still runs on its thread.
  bool HasCallsGivenUp() const;
  // The object's threads that have not ended: those in a call and the idle.
  size_t ThreadCount() const;

  // Joins the threads of destroyed objects whose calls have returned, and
  // gives the count of those still in their call.
  static size_t LingeringThreadCount();

 private:
  // Hands job to an idle thread, or to a new one; false when no thread can
  // be made.
  bool StartJob(const std::shared_ptr<SBoundedJob>& job);
  // Runs job's open (and close, unless a series holds on) on the calling
  // thread.
  ECallAnswer RunOnCaller(SBoundedJob& job);
  // Starts job and waits for its open within limitMs (Run, OpenSeries).
  ECallAnswer StartAndWait(const std::shared_ptr<SBoundedJob>& job, uint32_t limitMs,
                           IBoundedCallWaiter* waiter);

  std::shared_ptr<SBoundedCallsCore> m_core;
};
