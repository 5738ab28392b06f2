#!/usr/bin/python3
# What a screen reader reads of the two memos through AT-SPI, as Orca reads them: the program runs
# on X (under_atspi.sh gives it Xvfb, a session bus and the accessibility bus), and this client
# asks it over D-Bus through libatspi, and types and pastes into it as a person would. Offsets are
# in the exact text, where a long line is one line however the memo cuts it into display blocks.
#   atspi_test.py PROGRAM
import base64
import signal
import subprocess
import sys
import tempfile
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# Orca still asks with boundary types, which libatspi calls deprecated.
warnings.filterwarnings("ignore", category=DeprecationWarning)
LINE = Atspi.TextBoundaryType.LINE_START
WORD = Atspi.TextBoundaryType.WORD_START
SCREEN = Atspi.CoordType.SCREEN
# How long anything the program is asked for may take to show on the bus.
PATIENCE = 10.0
CHANGES = ("object:text-changed:insert", "object:text-changed:delete")
CARET = ("object:text-caret-moved",)
UPPER, LOWER = "原文", "Base64 文本"


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def pump():
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def wait_for(what, probe, patience=PATIENCE):
    """Polls `probe`, while handing the bus's events to their listeners, until it gives a true
    value, and returns it; fails after `patience` seconds."""
    deadline = time.monotonic() + patience
    while True:
        pump()
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(0.01)


def prose(length):
    words = "Wide mime bits fill lines in time, when iiii and WWW meet. "
    return (words * (length // len(words) + 1))[:length]


# --- The program on the bus ---------------------------------------------------------------------


def children(accessible):
    return [accessible.get_child_at_index(i) for i in range(accessible.get_child_count())]


def find(accessible, role, name):
    """The first descendant of `accessible` with `role` and `name`, or None."""
    for child in children(accessible):
        if child is None:
            continue
        if child.get_role() == role and child.get_name() == name:
            return child
        found = find(child, role, name)
        if found is not None:
            return found
    return None


def application_of(app):
    if app.poll() is not None:
        raise Failure(f"the program exited with {app.returncode} before it was on the bus")
    for application in children(Atspi.get_desktop(0)):
        if application is not None and application.get_process_id() == app.pid:
            return application
    return None


class Events:
    """What the memos told of their text and caret, in the order told."""

    def __init__(self):
        self.told = []
        self.listener = Atspi.EventListener.new(self.hear)
        for kind in CHANGES + CARET:
            self.listener.register(kind)

    def hear(self, event):
        self.told.append((event.type, event.source.get_name(), event.detail1, event.detail2,
                          event.any_data))

    def take(self, name, kinds=CHANGES):
        """The events of the memo named `name` told so far, of `kinds`, as (kind, at, count, text)
        for a change and (kind, at) for the caret; forgets every event told so far."""
        pump()
        taken = [(kind.split(":")[-1], at, count, text)[:4 if kind in CHANGES else 2]
                 for kind, source, at, count, text in self.told
                 if source == name and kind in kinds]
        self.told.clear()
        return taken


def counts(told):
    return [change[:3] for change in told]


def text_of(memo):
    return Atspi.Text.get_text(memo, 0, -1)


def length_of(memo):
    return Atspi.Text.get_character_count(memo)


def set_text(memo, text):
    Atspi.EditableText.set_text_contents(memo, text)
    wait_for("the memo to hold the text", lambda: length_of(memo) == len(text))


class Keyboard:
    """Keys and pastes as a person gives them, to the window that has the focus."""

    @staticmethod
    def press(*keys):
        subprocess.run(["xdotool", "key", "--delay", "10", *keys], check=True, timeout=PATIENCE)

    @staticmethod
    def type(text):
        subprocess.run(["xdotool", "type", "--delay", "10", text], check=True, timeout=PATIENCE)

    @staticmethod
    def paste(text):
        # xclip holds the clipboard until it is ended; -quiet keeps it in the foreground.
        clip = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-i"],
                                stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        try:
            clip.stdin.write(text.encode())
            clip.stdin.close()
            wait_for("xclip to hold the clipboard", lambda: clipboard_holds(text), patience=5)
            Keyboard.press("ctrl+v")
            return clip
        except BaseException:
            clip.kill()
            clip.wait()
            raise


def clipboard_holds(text):
    out = subprocess.run(["xclip", "-selection", "clipboard", "-o"], capture_output=True,
                         timeout=PATIENCE)
    return out.returncode == 0 and out.stdout == text.encode()


# --- Lines, boxes, words ------------------------------------------------------------------------


def box(memo, offset):
    rect = Atspi.Text.get_character_extents(memo, offset, SCREEN)
    return rect.x, rect.y, rect.width, rect.height


def line_at(memo, offset):
    found = Atspi.Text.get_text_at_offset(memo, offset, LINE)
    return found.start_offset, found.end_offset, found.content


def lines_of(memo, length):
    """The memo's lines, from offset 0 on, as a reader walks them."""
    lines = []
    offset = 0
    while offset < length:
        start, end, content = line_at(memo, offset)
        check(start == offset < end, f"the line at {offset} is [{start},{end})")
        check(content == Atspi.Text.get_text(memo, start, end),
              f"line [{start},{end}) reads {content!r}")
        lines.append((start, end))
        offset = end
    return lines


def check_lines_read(memo, text, name):
    """The reader's lines of `text` tile it, each the same line from every offset in it, none of
    them the whole of a long paragraph. Returns them."""
    lines = lines_of(memo, len(text))
    widest = max(end - start for start, end in lines)
    check(len(lines) > 10 and widest < 200, f"{name}: {len(lines)} lines, the widest {widest}")
    for start, end in lines:
        for offset in (start + 1, (start + end) // 2, end - 1):
            found = line_at(memo, offset)[:2]
            check(found == (start, end),
                  f"{name}: the line at {offset} is {found}, not [{start},{end})")
    return lines


def check_rows_drawn(memo, lines, name, at, seen):
    """With the memo scrolled up to offset `at`, which puts its line at the top, the lines on
    screen, those holding the offsets `seen` among them, are the rows drawn: each a row of boxes
    from the memo's left edge to no further than its right one, the next line the row below. (Far
    below the view Qt's editor stops placing blocks, and so do the boxes.)"""
    for caret in (lines[-1][1], at):
        Atspi.Text.set_caret_offset(memo, caret)
        wait_for("the caret", lambda: Atspi.Text.get_caret_offset(memo) == caret)
    memo_box = Atspi.Component.get_extents(memo, SCREEN)
    shown = [(start, end) for start, end in lines
             if memo_box.y <= box(memo, start)[1] < memo_box.y + memo_box.height]
    check(len(shown) >= 8 and all(any(s <= o < e for s, e in shown) for o in seen),
          f"{name}: scrolled to {at}, the lines shown are {shown}")
    left = box(memo, shown[0][0])[0]
    for start, end in shown:
        first, last = box(memo, start), box(memo, end - 1)
        check(first[0] == left, f"{name}: line [{start},{end}) starts at x {first[0]}, not {left}")
        check(first[1] == last[1], f"{name}: line [{start},{end}) spans rows: {first} {last}")
        check(last[0] + last[2] <= memo_box.x + memo_box.width,
              f"{name}: line [{start},{end}) ends at x {last[0] + last[2]}, past the memo")
        if end < lines[-1][1]:
            below = box(memo, end)
            check(below[1] == first[1] + first[3],
                  f"{name}: the line after [{start},{end}) is not the row below: {below}")
    return shown


def block_edge(lines, at):
    """The start of the line that holds offset `at`: where the memo's first display block of
    4 096 characters ends (its soft break), since the memo cuts where the text wraps anyway."""
    return max(start for start, _ in lines if start <= at)


def check_glyph_boxes(memo, text, lines, name):
    """An "i" is narrower than a "W", on both sides of the soft break, and the boxes on the lines
    that meet there sit side by side, each point inside one on its character."""
    edge = block_edge(lines, 4096)
    widths = []
    # The last "i" and "W" before the soft break, and the first ones after it.
    for find_one in (lambda c: text.rindex(c, 0, edge), lambda c: text.index(c, edge)):
        i, w = find_one("i"), find_one("W")
        i_box, w_box = box(memo, i), box(memo, w)
        check(0 < i_box[2] < w_box[2], f"{name}: 'i' at {i} is {i_box}, 'W' at {w} is {w_box}")
        widths.append(f"'i' at {i} {i_box}, 'W' at {w} {w_box}")
    for start, end in lines:
        if start < edge + 100 and end > edge - 100:
            for at in range(start, end):
                here = box(memo, at)
                if at + 1 < end:
                    there = box(memo, at + 1)
                    check(here[0] + here[2] == there[0] and here[1] == there[1],
                          f"{name}: boxes at {at} and {at + 1} are {here} and {there}")
                # Glyphs' edges fall between pixels, and narrow ones may join in a ligature
                # ("fi"): the middle, and the right part of a wide glyph.
                x, y, width, height = here
                inside = {x + width // 2} | ({x + width - 2} if width >= 5 else set())
                for point in sorted(inside):
                    found = Atspi.Text.get_offset_at_point(memo, point, y + height // 2, SCREEN)
                    check(found == at, f"{name}: the point {point} in the box {here} of {at} "
                          f"is on {found}")
    print(f"{name}: boxes around the soft break at {edge}: " + "; ".join(widths))


# --- The checks ---------------------------------------------------------------------------------


def check_long_paragraph(memo, events, name, text):
    set_text(memo, text)
    told = events.take(name)
    check(counts(told)[-1:] == [("insert", 0, len(text))], f"{name}: told {counts(told)}")
    check(told[-1][3] == text, f"{name}: the text told in is not the text")
    check(text_of(memo) == text, f"{name}: getText is not the exact text")
    lines = check_lines_read(memo, text, name)
    edge = block_edge(lines, 4096)
    # Both sides of the soft break on screen.
    check_rows_drawn(memo, lines, name, edge - 400, (edge - 1, edge))
    print(f"{name}: {len(text)} characters, told in as {counts(told)}, in {len(lines)} lines: "
          + " ".join(f"[{s},{e})" for s, e in lines[:2]) + " ... "
          + " ".join(f"[{s},{e})" for s, e in lines if edge - 100 < s < edge + 100))
    return lines


def check_replacements(memo, events, name, old_length):
    """A replacement tells what went and came, in characters of the exact text: each CR and LF of
    a CR LF text is one, a soft break none."""
    crlf = "first line\r\nsecond 行\r\nthird one\r\nending"
    check(len(crlf) == 39, "the CR LF text is 39 characters")
    set_text(memo, crlf)
    told = events.take(name)
    print(f"{name}: {old_length} characters replaced by 39 with CR LF told {counts(told)}")
    check(counts(told) == [("delete", 0, old_length), ("insert", 0, 39)],
          f"{name}: told {counts(told)}")
    check(told[1][3] == crlf, f"{name}: the text told in reads {told[1][3]!r}")
    check(text_of(memo) == crlf, f"{name}: getText reads {text_of(memo)!r}")
    # A CR LF ends its line, in it whole.
    check(line_at(memo, 3) == (0, 12, "first line\r\n"), f"{name}: line at 3 {line_at(memo, 3)}")
    check(line_at(memo, 11)[:2] == (0, 12), f"{name}: line at the LF {line_at(memo, 11)}")
    check(line_at(memo, 12)[:2] == (12, 22), f"{name}: line at 12 {line_at(memo, 12)}")
    long_text = prose(10000)
    set_text(memo, long_text)
    told = events.take(name)
    print(f"{name}: 39 characters replaced by {len(long_text)} told {counts(told)}")
    check(counts(told) == [("delete", 0, 39), ("insert", 0, 10000)],
          f"{name}: told {counts(told)}")


def check_keys(memo, events, name, text, lines):
    """The caret passes a soft break one character a key, as it passes every other, and typing,
    deleting and pasting there tell exact counts."""
    edge = block_edge(lines, 4096)
    check(Atspi.Component.grab_focus(memo), f"{name}: no focus")
    Atspi.Text.set_caret_offset(memo, edge - 2)
    wait_for("the caret", lambda: Atspi.Text.get_caret_offset(memo) == edge - 2)
    events.take(name, CARET)
    Keyboard.press(*["Right"] * 4)
    wait_for("the caret to pass the soft break",
             lambda: Atspi.Text.get_caret_offset(memo) == edge + 2)
    moves = [at for _, at in events.take(name, CARET)]
    print(f"{name}: Right x4 from {edge - 2} over the soft break at {edge}: caret at {moves}")
    check(moves == [edge - 1, edge, edge + 1, edge + 2], f"{name}: the caret told {moves}")
    check(Atspi.Text.get_caret_offset(memo) == edge + 2, f"{name}: the caret is not at {edge + 2}")
    Keyboard.press(*["Left"] * 4)
    wait_for("the caret to come back", lambda: Atspi.Text.get_caret_offset(memo) == edge - 2)
    moves = [at for _, at in events.take(name, CARET)]
    check(moves == [edge + 1, edge, edge - 1, edge - 2], f"{name}: the caret told {moves}")

    Atspi.Text.set_caret_offset(memo, edge)
    wait_for("the caret", lambda: Atspi.Text.get_caret_offset(memo) == edge)
    events.take(name, CARET)
    Keyboard.type("Wi")
    wait_for("the typed characters", lambda: length_of(memo) == len(text) + 2)
    typed = events.take(name)
    Keyboard.press("BackSpace")
    wait_for("the deleted character", lambda: length_of(memo) == len(text) + 1)
    deleted = events.take(name)
    clip = Keyboard.paste("one\r\ntwo 三")
    try:
        wait_for("the pasted text", lambda: length_of(memo) == len(text) + 11)
    finally:
        clip.kill()
        clip.wait()
    pasted = events.take(name)
    print(f"{name}: at the soft break, typing 'Wi' told {counts(typed)}, Backspace "
          f"{counts(deleted)}, pasting 'one\\r\\ntwo 三' {counts(pasted)}")
    check(typed == [("insert", edge, 1, "W"), ("insert", edge + 1, 1, "i")],
          f"{name}: typing told {typed}")
    check(counts(deleted) == [("delete", edge + 1, 1)], f"{name}: Backspace told {deleted}")
    check(pasted == [("insert", edge + 1, 10, "one\r\ntwo 三")], f"{name}: pasting told {pasted}")
    check(text_of(memo) == text[:edge] + "Wone\r\ntwo 三" + text[edge:],
          f"{name}: the text is not the typed one")
    check(Atspi.Text.get_caret_offset(memo) == edge + 11, f"{name}: the caret after the paste")


def check_encode(encode, memo, events, text):
    """The program's own 加密 fills the lower memo with Base64 in lines of 76 that end in CR LF,
    told as that many characters in."""
    run = base64.b64encode(text.encode()).decode()
    rows = [run[at:at + 76] for at in range(0, len(run), 76)]
    expected = "".join(row + "\r\n" if len(row) == 76 else row for row in rows)
    Atspi.Action.do_action(encode, 0)
    wait_for("加密 to fill the lower memo", lambda: length_of(memo) == len(expected))
    told = events.take(LOWER)
    print(f"{LOWER}: 加密 of {len(text)} characters told {counts(told)}")
    check(counts(told)[-1:] == [("insert", 0, len(expected))], f"{LOWER}: 加密 told {told}")
    check(told[-1][3] == expected, f"{LOWER}: the text 加密 told in is not the Base64")
    check(text_of(memo) == expected, f"{LOWER}: getText is not the Base64 text")
    # Each line of 76 wraps once in the memo; the CR LF ends the row that ends the line.
    lines = check_lines_read(memo, expected, LOWER)
    check_rows_drawn(memo, lines, LOWER, 5000, (5000,))
    ends = {end for _, end in lines}
    check(all(end in ends for end in range(78, len(expected), 78)),
          f"{LOWER}: a line of the Base64 text does not end a line read: {lines[:4]}")
    print(f"{LOWER}: its lines read as " + " ".join(f"[{s},{e})" for s, e in lines[:4]) + " ...")


def check_swapped_text(encode, upper, lower, events):
    """A result of a million characters takes the memo's other road, a document swapped in whole,
    which Ctrl+Z and Ctrl+Shift+Z swap back and forth: each swap is told as the texts' lengths."""
    set_text(upper, prose(760000))
    set_text(lower, "abc")
    events.take(LOWER)
    Atspi.Action.do_action(encode, 0)
    wait_for("加密 to fill the lower memo", lambda: length_of(lower) > 1000000)
    length = length_of(lower)
    swapped_in = counts(events.take(LOWER))
    check(Atspi.Component.grab_focus(lower), f"{LOWER}: no focus")
    Keyboard.press("ctrl+z")
    wait_for("Ctrl+Z to bring the old text back", lambda: length_of(lower) == 3)
    undone = counts(events.take(LOWER))
    Keyboard.press("ctrl+shift+z")
    wait_for("Ctrl+Shift+Z to bring the result back", lambda: length_of(lower) == length)
    redone = counts(events.take(LOWER))
    print(f"{LOWER}: 加密 of 760 000 characters told {swapped_in}, Ctrl+Z {undone}, "
          f"Ctrl+Shift+Z {redone}")
    check(swapped_in == [("delete", 0, 3), ("insert", 0, length)], f"{LOWER}: told {swapped_in}")
    check(undone == [("delete", 0, length), ("insert", 0, 3)], f"{LOWER}: Ctrl+Z told {undone}")
    check(redone == swapped_in, f"{LOWER}: Ctrl+Shift+Z told {redone}")
    # Ctrl+Y redoes too, as on Windows, though the desktop binds Redo to Ctrl+Shift+Z alone.
    Keyboard.press("ctrl+z")
    wait_for("Ctrl+Z to bring the old text back again", lambda: length_of(lower) == 3)
    Keyboard.press("ctrl+y")
    wait_for("Ctrl+Y to bring the result back", lambda: length_of(lower) == length)
    events.take(LOWER)
    first_row = Atspi.Text.get_text(lower, 0, 78)
    check(first_row == base64.b64encode(prose(57).encode()).decode() + "\r\n",
          f"{LOWER}: the result reads {first_row!r}")


def check_string_at_offset(memo, lines, name):
    """Granularities, the newer way to ask, give what boundary types give. Qt's bridge (6.4)
    does not offer them, and answers with an error."""
    start, end = lines[len(lines) // 2]
    try:
        found = Atspi.Text.get_string_at_offset(memo, start + 1, Atspi.TextGranularity.LINE)
    except GLib.Error as error:
        print(f"{name}: getStringAtOffset is not offered: {error.message}")
        return
    check((found.start_offset, found.end_offset) == (start, end),
          f"{name}: getStringAtOffset(LINE) at {start + 1} is "
          f"[{found.start_offset},{found.end_offset}), not [{start},{end})")


def check_long_word(memo, name):
    """A word of 40 000 characters comes in fixed pieces, the same from every offset in one, that
    don't overlap and leave no gap."""
    text = "ab " + "x" * 40000 + " cd"
    set_text(memo, text)
    pieces = {}
    for offset in sorted(set(range(3, 40003, 1999)) | {3, 16383, 16384, 16385, 32768, 40002}):
        found = Atspi.Text.get_text_at_offset(memo, offset, WORD)
        start, end = found.start_offset, found.end_offset
        check(start <= offset < end, f"{name}: the word at {offset} is [{start},{end})")
        check(found.content == text[start:end], f"{name}: word [{start},{end}) reads wrong")
        pieces[offset] = (start, end)
    ranges = sorted(set(pieces.values()))
    check(ranges[0][0] == 3 and ranges[-1][1] == 40003, f"{name}: the pieces {ranges}")
    check(all(a[1] == b[0] for a, b in zip(ranges, ranges[1:])),
          f"{name}: the pieces {ranges} overlap or leave gaps")
    print(f"{name}: a 40 000-character word comes in pieces {ranges}")


def run(app):
    started = time.monotonic()
    # libatspi gives up on a call after 0.8 s; a loaded machine may take longer over a million
    # characters.
    Atspi.set_timeout(int(PATIENCE * 1000), int(PATIENCE * 1000))
    application = wait_for("the program on the accessibility bus", lambda: application_of(app))
    upper = wait_for("the upper memo", lambda: find(application, Atspi.Role.TEXT, UPPER))
    lower = find(application, Atspi.Role.TEXT, LOWER)
    encode = find(application, Atspi.Role.PUSH_BUTTON, "加密")
    check(lower is not None and encode is not None, "the lower memo or 加密 is missing")
    events = Events()
    # The program learns of listeners when the registry tells it, and tells nothing till then.
    wait_for("the program to tell of changes", lambda: probe(lower) and events.take(LOWER))
    print(f"the program answers on the bus after {time.monotonic() - started:.1f} s")

    text = prose(10000)
    lines = check_long_paragraph(upper, events, UPPER, text)
    check_glyph_boxes(upper, text, lines, UPPER)
    check_keys(upper, events, UPPER, text, lines)
    check_replacements(upper, events, UPPER, len(text) + 11)
    check_encode(encode, lower, events, prose(10000))
    base64_run = base64.b64encode(prose(7500).encode()).decode()
    check(len(base64_run) == 10000, "the Base64 run is 10 000 characters")
    lower_lines = check_long_paragraph(lower, events, LOWER, base64_run)
    check_glyph_boxes(lower, base64_run, lower_lines, LOWER)
    check_string_at_offset(lower, lower_lines, LOWER)
    check_long_word(lower, LOWER)
    check_swapped_text(encode, upper, lower, events)
    print(f"done in {time.monotonic() - started:.1f} s")


def probe(memo):
    Atspi.EditableText.set_text_contents(memo, "probe")
    Atspi.EditableText.set_text_contents(memo, "")
    return True


def stop(signal_number, _frame):
    raise Failure(f"stopped by signal {signal_number}")


def main():
    # Stopped from outside (by timeout), the client still ends the program it started.
    signal.signal(signal.SIGTERM, stop)
    # A file, not a pipe, takes what the program says, so that it never waits on the client.
    with tempfile.TemporaryFile() as said:
        app = subprocess.Popen([sys.argv[1]], stdout=said, stderr=subprocess.STDOUT)
        try:
            run(app)
        except (Failure, GLib.Error) as failure:
            print(f"FAIL: {failure}")
            return 1
        finally:
            app.kill()
            app.wait()
            said.seek(0)
            output = said.read().decode(errors="replace").strip()
            if output:
                print("The program said:\n" + output[-2000:])
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
