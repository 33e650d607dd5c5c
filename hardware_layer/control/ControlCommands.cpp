/*
 * Turns a decoded control request into a call on ScannerDevice and a Reply. Device methods return
 * a refusal text, which is empty when they acted; Answer turns a refusal into a failing reply and
 * otherwise returns the success text, each ending in a newline. A command is matched by its name
 * and argument count together, so a known command with the wrong arguments gets the
 * unknown-command reply.
 */
#include "control/ControlCommands.h"

#include <charconv>

#include "device/ScannerDevice.h"

namespace fenrowe {

namespace {
control_protocol::Reply Answer(const std::string& refusal, const std::string& done) {
  if (!refusal.empty()) return {false, refusal + "\n"};
  return {true, done.empty() ? std::string() : done + "\n"};
}

bool NoArguments(const control_protocol::Request& request) { return request.arguments.empty(); }

// The whole text must be the number: "1abc" or " 1" is not button 1.
bool WholeNumber(const std::string& text, int& number) {
  const char* end = text.data() + text.size();
  // from_chars rejects a leading "+" or blank, and a value out of int range sets an error.
  const auto [stop, error] = std::from_chars(text.data(), end, number);
  return error == std::errc() && stop == end;
}
}  // namespace

ControlServer::Handler ControlCommands::Handler(ScannerDevice& device) {
  // The handler keeps the device by reference, so the device must outlive the server that calls
  // it.
  return [&device](const control_protocol::Request& request) { return Run(device, request); };
}

control_protocol::Reply ControlCommands::Run(ScannerDevice& device, const control_protocol::Request& request) {
  const std::string& command = request.command;
  if (command == "press" && request.arguments.size() == 1) {
    int button = 0;
    if (!WholeNumber(request.arguments[0], button)) return Answer("not a button number: " + request.arguments[0], "");
    return Answer(device.PressButton(button), "button " + request.arguments[0] + " pressed");
  }
  if (command == "load" && !request.arguments.empty()) {
    for (const auto& file : request.arguments) {
      // The first relative or empty path rejects the whole load before the device sees any file.
      if (file.empty() || file[0] != '/') return Answer("give each file with its full path: " + file, "");
    }
    return Answer(device.LoadPaper(request.arguments), std::to_string(request.arguments.size()) + " file(s) loaded");
  }
  if (command == "empty" && NoArguments(request)) {
    int removed = 0;
    const std::string refusal = device.EmptyFeeder(removed);
    // The removed count is reported only when there was no refusal.
    return Answer(refusal, std::to_string(removed) + " page(s) taken out");
  }
  if (command == "unplug" && NoArguments(request)) return Answer(device.Unplug(), "unplugged");
  if (command == "plug" && NoArguments(request)) return Answer(device.Plug(), "plugged in");
  if (command == "scan" && NoArguments(request)) return Answer(device.RequestScan(), "scan requested");
  if (command == "cancel" && NoArguments(request)) return Answer(device.RequestCancel(), "cancel requested");
  // The state text is passed on as the device gives it, with no newline added.
  if (command == "state" && NoArguments(request)) return {true, device.StateText()};
  return {false, "unknown command or wrong arguments: " + command + "\n"};
}

}  // namespace fenrowe
