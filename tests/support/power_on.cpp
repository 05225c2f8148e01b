// Every module's static state put back as the program starts with it.
#include "support/power_on.h"

#include "console/field_editor.h"
#include "console/video.h"
#include "profile/profile.h"
#include "scripted/scripted.h"
#include "settings/catalogue.h"

void power_on(uint8_t video_mode) {
  pc::scripted::start(video_mode);
  console = console_at_power_on;
  field_editor = FieldEditor{};
  profile = Profile{};
  reset_value_texts();
}
