// What the output step asks of the hardware layer: a file name made from a job's template, and
// the mail of finished files. The program core hands in its binding of the hardware layer;
// tests hand in a fake. Both are called on the thread that runs the output step.
#pragma once

class IHardwareLayer {
 public:
  virtual ~IHardwareLayer() = default;
  // Writes the name of templ (at most HLD_PATH_CHARS units with the terminator) into name; may
  // advance *serial. 0 on success.
  virtual int BuildFileNameByTemplate(const char16_t* templ, int* serial, char16_t* name, unsigned char flag) = 0;
  // Mails the files (paths joined by ";") to address (empty: the hardware layer's own
  // recipient). 0 when the hardware layer accepted the mail.
  virtual int SendEmail(const char16_t* address, const char16_t* files) = 0;
};
