// Runs work right after the window has painted what the page last drew. A
// command blocks the event loop until it answers, and the window paints
// nothing meanwhile: what the page drew just before it called (its busy look)
// would reach the screen only after the command. Delivering the call after
// the next paint of the view puts it there first. The page's frame may reach
// the window a little after its call, so the wait lasts until a paint in which
// the view drew, or two paints, or 100 ms when the window paints nothing.
#pragma once

#include <gtk/gtk.h>

#include <deque>
#include <functional>

namespace pelmora::host {

class AfterNextPaint {
 public:
  AfterNextPaint() = default;
  ~AfterNextPaint();
  AfterNextPaint(const AfterNextPaint&) = delete;
  AfterNextPaint& operator=(const AfterNextPaint&) = delete;

  // The view whose paints are awaited; until then work runs when the event
  // loop is next idle.
  void attach(GtkWidget* view);

  // Queues `work`; queued work runs in order, each to its end.
  void run(std::function<void()> work);

 private:
  static void on_after_paint(GdkFrameClock* clock, gpointer self) noexcept;
  static gboolean on_view_drawn(GtkWidget* view, cairo_t* cr, gpointer self) noexcept;
  static gboolean on_wait_ended(gpointer self) noexcept;
  void run_queued() noexcept;

  GtkWidget* view_ = nullptr;
  std::deque<std::function<void()>> queued_;
  GdkFrameClock* clock_ = nullptr;
  gulong paint_handler_ = 0;
  guint wait_source_ = 0;
  int paints_waited_ = 0;
  bool view_drawn_ = false;
};

}  // namespace pelmora::host
