#pragma once

#include <QtGlobal>

#include <gst/gst.h>

// A GStreamer clock that runs a whole number of times as fast as real time. Installed as the default
// clock, it drives every pipeline made afterwards that has no clock of its own, a synced fakesink's among
// them: such an item plays that many times as fast, and its position runs at the same pace, so a test can
// still measure positions and times, in the clock's seconds. Header-only: tests that use it link
// zz_playback, which brings GStreamer.
class FastClock
{
public:
    // Initialises GStreamer when needed and makes a clock of this rate the default one.
    static void install(int rate)
    {
        gst_init(nullptr, nullptr);
        s_rate = rate > 0 ? rate : 1;
        GstClock *clock = GST_CLOCK(g_object_new(type(), nullptr));
        gst_system_clock_set_default(clock);
        gst_object_unref(clock);
    }

    // What a span of the clock's time takes in real time.
    static qint64 realMs(double clockSeconds) { return qint64(clockSeconds * 1000 / s_rate); }

private:
    struct Instance
    {
        GstClock parent;
    };
    struct Class
    {
        GstClockClass parent;
    };

    static GType type()
    {
        static const GType registered = g_type_register_static_simple(
            GST_TYPE_CLOCK, "ZzFastClock", sizeof(Class), &FastClock::classInit, sizeof(Instance),
            &FastClock::instanceInit, GTypeFlags(0));
        return registered;
    }

    static void classInit(gpointer klass, gpointer)
    {
        GstClockClass *clockClass = GST_CLOCK_CLASS(klass);
        clockClass->get_internal_time = &FastClock::internalTime;
        clockClass->wait = &FastClock::wait;
        clockClass->unschedule = &FastClock::unschedule;
    }

    static void instanceInit(GTypeInstance *instance, gpointer)
    {
        GST_OBJECT_FLAG_SET(instance, GST_CLOCK_FLAG_CAN_DO_SINGLE_SYNC | GST_CLOCK_FLAG_CAN_DO_PERIODIC_SYNC);
    }

    static GstClockTime internalTime(GstClock *)
    {
        return GstClockTime(g_get_monotonic_time()) * GST_USECOND * GstClockTime(s_rate);
    }

    static gint *status(GstClockEntry *entry) { return reinterpret_cast<gint *>(&GST_CLOCK_ENTRY_STATUS(entry)); }

    // Sleeps until the clock reaches the entry's time, or until the entry is unscheduled.
    static GstClockReturn wait(GstClock *clock, GstClockEntry *entry, GstClockTimeDiff *jitter)
    {
        if (g_atomic_int_get(status(entry)) == GST_CLOCK_UNSCHEDULED)
            return GST_CLOCK_UNSCHEDULED;
        const GstClockTime target = GST_CLOCK_ENTRY_TIME(entry);
        GstClockTimeDiff ahead = GST_CLOCK_DIFF(gst_clock_get_time(clock), target);
        if (jitter)
            *jitter = -ahead;
        if (ahead < 0)
            return GST_CLOCK_EARLY;
        GstClockReturn result = GST_CLOCK_OK;
        g_mutex_lock(&s_mutex);
        while (ahead > 0) {
            if (g_atomic_int_get(status(entry)) == GST_CLOCK_UNSCHEDULED) {
                result = GST_CLOCK_UNSCHEDULED;
                break;
            }
            g_cond_wait_until(&s_woken, &s_mutex, g_get_monotonic_time() + ahead / GST_USECOND / s_rate + 1);
            ahead = GST_CLOCK_DIFF(gst_clock_get_time(clock), target);
        }
        g_mutex_unlock(&s_mutex);
        return result;
    }

    static void unschedule(GstClock *, GstClockEntry *entry)
    {
        g_mutex_lock(&s_mutex);
        g_atomic_int_set(status(entry), GST_CLOCK_UNSCHEDULED);
        g_cond_broadcast(&s_woken);
        g_mutex_unlock(&s_mutex);
    }

    static inline int s_rate = 1;
    static inline GMutex s_mutex;
    static inline GCond s_woken;
};
