#include "after_paint.h"

#include <utility>

#include "callback_guard.h"

namespace pelmora::host {
namespace {

// A window that is not shown paints no frames; its calls wait this long at most.
constexpr guint kLongestWaitMs = 100;

}  // namespace

AfterNextPaint::~AfterNextPaint() {
  if (paint_handler_ != 0) g_signal_handler_disconnect(clock_, paint_handler_);
  if (wait_source_ != 0) g_source_remove(wait_source_);
}

void AfterNextPaint::attach(GtkWidget* view) {
  view_ = view;
  g_signal_connect_after(view, "draw", G_CALLBACK(on_view_drawn), this);
}

void AfterNextPaint::run(std::function<void()> work) {
  queued_.push_back(std::move(work));
  if (wait_source_ != 0) return;  // already waiting for a paint
  GdkFrameClock* clock = view_ != nullptr ? gtk_widget_get_frame_clock(view_) : nullptr;
  if (clock != nullptr) {
    clock_ = clock;
    paints_waited_ = 0;
    view_drawn_ = false;
    paint_handler_ = g_signal_connect(clock, "after-paint", G_CALLBACK(on_after_paint), this);
    gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_PAINT);
    wait_source_ = g_timeout_add(kLongestWaitMs, on_wait_ended, this);
  } else {
    wait_source_ = g_idle_add(on_wait_ended, this);
  }
}

void AfterNextPaint::on_after_paint(GdkFrameClock* clock, gpointer self) noexcept {
  auto* waiting = static_cast<AfterNextPaint*>(self);
  if (waiting->view_drawn_ || ++waiting->paints_waited_ >= 2) return waiting->run_queued();
  gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_PAINT);
}

gboolean AfterNextPaint::on_view_drawn(GtkWidget*, cairo_t*, gpointer self) noexcept {
  static_cast<AfterNextPaint*>(self)->view_drawn_ = true;
  return FALSE;
}

gboolean AfterNextPaint::on_wait_ended(gpointer self) noexcept {
  auto* waiting = static_cast<AfterNextPaint*>(self);
  waiting->wait_source_ = 0;  // the source ends with this call
  waiting->run_queued();
  return G_SOURCE_REMOVE;
}

void AfterNextPaint::run_queued() noexcept {
  if (paint_handler_ != 0) {
    g_signal_handler_disconnect(clock_, paint_handler_);
    paint_handler_ = 0;
  }
  if (wait_source_ != 0) {
    g_source_remove(wait_source_);
    wait_source_ = 0;
  }
  // The painted frame goes to the display server before the event loop blocks.
  gdk_display_flush(gdk_display_get_default());
  // Work queued while this runs waits for the next paint.
  std::deque<std::function<void()>> work;
  work.swap(queued_);
  for (auto& step : work) run_guarded(step);
}

}  // namespace pelmora::host
