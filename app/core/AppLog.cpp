/*
 * Holds the program's one log callback, which is null until it is set.
 */
#include "AppLog.h"

LogCallback g_pfnLog = nullptr;
