/*
 * Runs one held CUPS job of one document. Start copies the options a job may carry, forces
 * job-hold-until to "indefinite" while remembering the user's own value, creates the job and opens
 * its only document. Write streams bytes into that open request. Finish closes the document and
 * then restores the remembered hold value with a Set-Job-Attributes request. Abort, which the
 * destructor also runs, cancels a created job that did not finish. Calls go Start, Write, Finish,
 * on the thread's default connection.
 */
#include "CupsJob.h"

#include <cstring>

namespace {

// The destination's options that a job may carry: the printer's state and description are
// attributes of the printer, not of a job.
bool IsJobOption(const char* name) {
  // These are prefix compares: 8 and 7 are the lengths of "printer-" and "marker-", so names such
  // as "printer-state" and "marker-levels" are dropped.
  return std::strncmp(name, "printer-", 8) != 0 && std::strncmp(name, "marker-", 7) != 0 &&
         std::strcmp(name, "device-uri") != 0;
}

}  // namespace

CupsJob::~CupsJob() { Abort(); }

bool CupsJob::Start(const std::string& title, const char* format) {
  cups_dest_t* dest = m_destination.Dest();
  cups_dinfo_t* info = m_destination.Info();
  if (info == nullptr) return false;
  int numOptions = 0;
  cups_option_t* options = nullptr;
  for (int i = 0; i < dest->num_options; ++i)
    if (IsJobOption(dest->options[i].name))
      numOptions = cupsAddOption(dest->options[i].name, dest->options[i].value, numOptions, &options);
  const char* hold = cupsGetOption("job-hold-until", numOptions, options);
  // With no user choice, the job is released with "no-hold", so it can print as soon as the
  // release succeeds.
  m_holdUntil = hold != nullptr ? hold : "no-hold";
  // cupsAddOption replaces an existing value of the same name, so the job is created held even
  // when the user chose another hold value.
  numOptions = cupsAddOption("job-hold-until", "indefinite", numOptions, &options);
  const ipp_status_t created =
      cupsCreateDestJob(CUPS_HTTP_DEFAULT, dest, info, &m_id, title.c_str(), numOptions, options);
  cupsFreeOptions(numOptions, options);
  // Statuses above IPP_STATUS_OK_EVENTS_COMPLETE are errors. A success without a job id is treated
  // as a refusal too.
  if (created > IPP_STATUS_OK_EVENTS_COMPLETE || m_id <= 0) return false;
  // The final 1 marks this as the last document; HTTP_STATUS_CONTINUE means the request stays open
  // for Write.
  m_documentStarted = cupsStartDestDocument(CUPS_HTTP_DEFAULT, dest, info, m_id, title.c_str(), format, 0, nullptr,
                                            1) == HTTP_STATUS_CONTINUE;
  return m_documentStarted;
}

bool CupsJob::Write(const void* data, std::size_t size) {
  // Writing before Start succeeded, or after Finish, fails without touching CUPS.
  return m_documentStarted &&
         cupsWriteRequestData(CUPS_HTTP_DEFAULT, static_cast<const char*>(data), size) == HTTP_STATUS_CONTINUE;
}

bool CupsJob::Finish() {
  if (!m_documentStarted) return false;
  // The flag is cleared first, so Abort will not close the request a second time. Because
  // m_finished stays false on failure, Abort still cancels the job.
  m_documentStarted = false;
  m_finished = cupsFinishDestDocument(CUPS_HTTP_DEFAULT, m_destination.Dest(), m_destination.Info()) <=
                   IPP_STATUS_OK_EVENTS_COMPLETE &&
               Release();
  return m_finished;
}

bool CupsJob::Release() {
  const char* uri =
      cupsGetOption("printer-uri-supported", m_destination.Dest()->num_options, m_destination.Dest()->options);
  // Without the printer's URI the release cannot be addressed, so the job stays held, Finish
  // reports failure and the job is later cancelled.
  if (uri == nullptr) return false;
  ipp_t* request = ippNewRequest(IPP_OP_SET_JOB_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", m_id);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ippAddString(request, IPP_TAG_JOB, IPP_TAG_KEYWORD, "job-hold-until", nullptr, m_holdUntil.c_str());
  // The response is discarded; success is read from cupsLastError, which cupsDoRequest sets.
  ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/jobs/"));
  return cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

void CupsJob::Abort() {
  // There is nothing to cancel before a job exists, and a finished job is left to print.
  if (m_id <= 0 || m_finished) return;
  if (m_documentStarted) {
    // The open request is ended first: the cancel travels on the same connection.
    cupsFinishDestDocument(CUPS_HTTP_DEFAULT, m_destination.Dest(), m_destination.Info());
    m_documentStarted = false;
  }
  cupsCancelDestJob(CUPS_HTTP_DEFAULT, m_destination.Dest(), m_id);
  // Resetting the id makes a second Abort, such as the destructor's after an explicit call, do
  // nothing.
  m_id = 0;
}
