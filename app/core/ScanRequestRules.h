// The scanner's button status values, read by the button poll.
#pragma once

// The button (1 to 4) of a GetButtonStatus value, 0 for none or an unknown value.
int ButtonOfStatus(int status);
