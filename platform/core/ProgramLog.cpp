/*
 * Holds the bound log function, null until start-up sets it.
 */
#include "platform/core/ProgramLog.h"

LogCallback g_pfnLog = nullptr;
