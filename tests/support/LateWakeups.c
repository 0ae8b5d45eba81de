/* Preloaded into a program (LD_PRELOAD), this makes every thread but the main one wake late
   from a timed wait: after pthread_cond_timedwait or pthread_cond_clockwait returns, the
   thread sleeps for 700 ms (VARDEX_LATE_WAKEUP_MS overrides it) before it goes on. A machine
   busy with other work can leave a woken thread unscheduled that long; here it happens every
   time, so code that gives a thread a short while to end and then kills it fails every time,
   while code that asks a thread to stop and waits for it only takes longer. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

typedef int (*TimedWait) (pthread_cond_t*, pthread_mutex_t*, const struct timespec*);
typedef int (*ClockWait) (pthread_cond_t*, pthread_mutex_t*, clockid_t, const struct timespec*);

static long lateWakeupMs (void)
{
    static long ms = -1;
    if (ms < 0)
    {
        const char* text = getenv ("VARDEX_LATE_WAKEUP_MS");
        ms = text != NULL ? atol (text) : 700;
    }
    return ms;
}

/* A woken thread that is not scheduled has not taken its mutex back yet: others may take
   it meanwhile. So the mutex is let go for the pause and taken again after it. */
static void wakeLateUnlessMainThread (pthread_mutex_t* mutex)
{
    if ((pid_t) syscall (SYS_gettid) == getpid())
        return;

    const long ms = lateWakeupMs();
    struct timespec pause = { ms / 1000, (ms % 1000) * 1000000L };
    pthread_mutex_unlock (mutex);
    while (nanosleep (&pause, &pause) != 0 && errno == EINTR)
    {
    }
    pthread_mutex_lock (mutex);
}

int pthread_cond_timedwait (pthread_cond_t* cond, pthread_mutex_t* mutex, const struct timespec* until)
{
    static TimedWait real = NULL;
    if (real == NULL)
        real = (TimedWait) dlvsym (RTLD_NEXT, "pthread_cond_timedwait", "GLIBC_2.3.2");
    if (real == NULL)
        real = (TimedWait) dlsym (RTLD_NEXT, "pthread_cond_timedwait");

    const int result = real (cond, mutex, until);
    wakeLateUnlessMainThread (mutex);
    return result;
}

int pthread_cond_clockwait (pthread_cond_t* cond, pthread_mutex_t* mutex, clockid_t clock, const struct timespec* until)
{
    static ClockWait real = NULL;
    if (real == NULL)
        real = (ClockWait) dlsym (RTLD_NEXT, "pthread_cond_clockwait");

    const int result = real (cond, mutex, clock, until);
    wakeLateUnlessMainThread (mutex);
    return result;
}
