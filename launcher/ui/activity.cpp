/*
 * Holds the process-wide activity record, created on the first call.
 */
#include "ui/activity.hpp"

uiActivity& processActivity() {
    static uiActivity record;
    return record;
}
