// The emulated PC's I/O ports: the interval timer's channel 2 divisor, the
// speaker gate as the scripted backend hears it, the display status
// register's retrace bit and the interrupt flag.
#include <gtest/gtest.h>

#include "pc/pc.h"
#include "scripted/scripted.h"

namespace {

namespace ps = pc::scripted;

class PortsTest : public ::testing::Test {
 protected:
  void SetUp() override { ps::start(); }
};

void program_divisor(uint16_t divisor) {
  pc::port_out(pc::port::timer_command, 0xB6);
  pc::port_out(pc::port::timer2_data, static_cast<uint8_t>(divisor & 0xFF));
  pc::port_out(pc::port::timer2_data, static_cast<uint8_t>(divisor >> 8));
}

TEST_F(PortsTest, DivisorIsSetByLowThenHighByte) {
  program_divisor(0x0952);
  EXPECT_EQ(pc::speaker().divisor, 0x0952);
  // Half a divisor is not a divisor yet.
  pc::port_out(pc::port::timer_command, 0xB6);
  pc::port_out(pc::port::timer2_data, 0x34);
  EXPECT_EQ(pc::speaker().divisor, 0x0952);
  pc::port_out(pc::port::timer2_data, 0x12);
  EXPECT_EQ(pc::speaker().divisor, 0x1234);
  // A mode word for another channel does not restart channel 2's loading.
  pc::port_out(pc::port::timer2_data, 0x78);
  pc::port_out(pc::port::timer_command, 0x36);
  pc::port_out(pc::port::timer2_data, 0x56);
  EXPECT_EQ(pc::speaker().divisor, 0x5678);
  EXPECT_TRUE(ps::tones().empty());
}

TEST_F(PortsTest, SpeakerSoundsOnlyWithBothGateBits) {
  ps::set_port61(0x30);
  program_divisor(2386);
  pc::port_out(pc::port::speaker, 0x31);  // gate only
  pc::port_out(pc::port::speaker, 0x32);  // data only
  EXPECT_TRUE(ps::tones().empty());
  ps::set_clock(100);
  pc::port_out(pc::port::speaker, 0x33);
  ASSERT_EQ(ps::tones().size(), 1u);
  EXPECT_TRUE(ps::tones()[0].sounding);
  EXPECT_EQ(ps::tones()[0].divisor, 2386);
  EXPECT_EQ(ps::tones()[0].start_tick, 100u);

  program_divisor(1704);  // a new divisor while sounding is a new tone
  ps::set_clock(101);
  pc::port_out(pc::port::speaker, 0x33);  // no change of state: nothing new
  pc::port_out(pc::port::speaker, 0x30);
  ASSERT_EQ(ps::tones().size(), 2u);
  EXPECT_FALSE(ps::tones()[0].sounding);
  EXPECT_EQ(ps::tones()[1].divisor, 1704);
  EXPECT_EQ(ps::tones()[1].end_tick, 101u);
  EXPECT_FALSE(ps::tones()[1].sounding);
  EXPECT_EQ(pc::port_in(pc::port::speaker), 0x30);
}

TEST_F(PortsTest, PortWritesAreLoggedWithTheirTick) {
  ps::set_clock(42);
  pc::port_out(pc::port::timer_command, 0xB6);
  pc::port_out(0x80, 0x11);  // no device there, still a write
  ASSERT_EQ(ps::port_writes().size(), 2u);
  EXPECT_EQ(ps::port_writes()[0].number, 0x43);
  EXPECT_EQ(ps::port_writes()[0].value, 0xB6);
  EXPECT_EQ(ps::port_writes()[0].tick, 42u);
  EXPECT_EQ(ps::port_writes()[1].number, 0x80);
  ps::clear_log();
  EXPECT_TRUE(ps::port_writes().empty());
}

TEST_F(PortsTest, StatusRetraceBitToggles) {
  // Both states of bit 0 come round within a few reads, so a wait for
  // either ends.
  bool seen[2] = {false, false};
  uint8_t previous = pc::port_in(pc::port::cga_status) & 1;
  int changes = 0;
  for (int i = 0; i < 16; ++i) {
    const uint8_t bit = pc::port_in(pc::port::cga_status) & 1;
    seen[bit] = true;
    changes += bit != previous;
    previous = bit;
  }
  EXPECT_TRUE(seen[0]);
  EXPECT_TRUE(seen[1]);
  EXPECT_GE(changes, 4);
}

TEST_F(PortsTest, MissingPortsReadAsOpenBus) {
  EXPECT_EQ(pc::port_in(0x3BA), 0xFF);
  EXPECT_EQ(pc::port_in(0x42), 0xFF);
  EXPECT_EQ(pc::port_in(0x378), 0xFF);
}

TEST_F(PortsTest, InterruptFlag) {
  EXPECT_TRUE(pc::interrupts_enabled());
  pc::disable_interrupts();
  EXPECT_FALSE(pc::interrupts_enabled());
  pc::enable_interrupts();
  EXPECT_TRUE(pc::interrupts_enabled());
  pc::disable_interrupts();
  ps::start();
  EXPECT_TRUE(pc::interrupts_enabled());
}

}  // namespace
