#!/usr/bin/env python3
"""A returning user's journey through the real editor and the real print service.

Three starts of lumora-editor on one user folder, on an X server of their own, with the shipped
data and settings; the print service listens on the port those settings name, inside a network
namespace of the journey's own so that no other run can hold the port.

    journey.py --build BUILD_DIR --source SOURCE_DIR

LUMORA_JOURNEY_SKIP (comma-separated: boxlayout, fontface, secretstore, templates, newsescape, recovery) leaves
those checks out while one is looked into; LUMORA_JOURNEY_KEEP keeps the run folder. A failed
step prints its screenshot's path, the editor's stacks and the shown windows.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
import ximage  # noqa: E402
from harness import StepFailed  # noqa: E402

MARKER_RED = (0xDD, 0x00, 0x00)
PHOTO_COLOURS = [(40, 120, 200), (60, 160, 80), (200, 180, 40), (120, 60, 160), (200, 90, 40), (40, 160, 160)]


def marker_photo(width, height, base):
    """A photo whose top-left quarter is red: where it lands on a page, and which way up, shows."""
    rgb = bytearray(bytes(base) * (width * height))
    red = bytes(MARKER_RED) * (width // 4)
    for y in range(height // 4):
        rgb[y * width * 3:(y * width + width // 4) * 3] = red
    return ximage.Image(width, height, bytes(rgb))


HIGH = bytes(1 if v >= 170 else 0 for v in range(256))
LOW = bytes(1 if v <= 60 else 0 for v in range(256))


def count_red(image):
    """Pixels of the markers' red (high red, low green and blue), counted in C by byte tables."""
    r = int.from_bytes(image.rgb[0::3].translate(HIGH), "big")
    g = int.from_bytes(image.rgb[1::3].translate(LOW), "big")
    b = int.from_bytes(image.rgb[2::3].translate(LOW), "big")
    return (r & g & b).bit_count()


def sample(image, step=3):
    rows = [image.rgb[y * image.width * 3:(y + 1) * image.width * 3] for y in range(0, image.height, step)]
    return b"".join(row[0::3 * step] + row[1::3 * step] + row[2::3 * step] for row in rows)


def changed(a, b):
    """How many sampled pixel channels differ by more than a small tolerance (antialiasing, dither)."""
    if (a.width, a.height) != (b.width, b.height):
        return 1 << 30
    return sum(1 for p, q in zip(sample(a), sample(b)) if abs(p - q) > 24)


def picture_drawn(cell):
    """A grid cell shows its picture, not only its name and badges on the grid's ground."""
    ground = cell.pixel(0, 0)
    stride = cell.width * 3
    off = 0
    for y in range(0, cell.height, 2):
        row = cell.rgb[y * stride:(y + 1) * stride]
        off += sum(1 for x in range(0, stride, 6)
                   if max(abs(row[x] - ground[0]), abs(row[x + 1] - ground[1]), abs(row[x + 2] - ground[2])) > 24)
    return off * 4 > cell.width * cell.height // 10


def real_differences(a, b, tolerance=40):
    """Pixels of a that differ from b and from all of b's pixels around them (one pixel's shift of an
    edge between two starts is no difference)."""
    if (a.width, a.height) != (b.width, b.height):
        return a.width * a.height
    w, h = a.width, a.height
    stride = w * 3
    count = 0

    def close(p, q):
        return abs(p[0] - q[0]) <= tolerance and abs(p[1] - q[1]) <= tolerance and abs(p[2] - q[2]) <= tolerance

    for y in range(h):
        ra, rb = a.rgb[y * stride:(y + 1) * stride], b.rgb[y * stride:(y + 1) * stride]
        if ra == rb:
            continue
        for x in range(w):
            p = ra[x * 3:x * 3 + 3]
            if close(p, rb[x * 3:x * 3 + 3]):
                continue
            if not any(close(p, b.pixel(xx, yy)) for yy in range(max(0, y - 1), min(h, y + 2))
                       for xx in range(max(0, x - 1), min(w, x + 2))):
                count += 1
    return count


class Road:
    """The journey's steps, in order; each checks what the user would see."""

    def __init__(self, j):
        self.j = j
        self.skip = set(filter(None, os.environ.get("LUMORA_JOURNEY_SKIP", "").split(",")))
        self.book = os.path.join(j.home, "Books", "Journey.kvd")
        self.pages = []

    def step(self, name, seconds=harness.STEP_SECONDS):
        return self.j.step(name, seconds)

    # ---- helpers over the main window ----

    def main_window(self):
        return self.j.wait_find("the main window", cls="lumora::LORMainWindowController")

    def view(self):
        return self.j.wait_find("the page view", cls="lumora::KRODocumentView")

    def page_view_image(self):
        v = self.j.find(cls="lumora::KRODocumentView")
        vp = [e for e in self.j.find_all(name="qt_scrollarea_viewport") if "LORDocumentMainView" in e["path"]][0]
        x0, y0 = max(v["x"], vp["x"]), max(v["y"], vp["y"])
        x1, y1 = min(v["x"] + v["w"], vp["x"] + vp["w"]), min(v["y"] + v["h"], vp["y"] + vp["h"])
        return self.j.screen().crop(x0, y0, x1 - x0, y1 - y0)

    def viewport(self):
        return [e for e in self.j.find_all(name="qt_scrollarea_viewport") if "LORDocumentMainView" in e["path"]][0]

    def settled_view(self):
        """The page view once two pictures a moment apart agree (the page has finished drawing)."""
        last = [None]

        def same():
            now = self.page_view_image()
            ok = last[0] is not None and changed(now, last[0]) == 0
            last[0] = now
            return now if ok else None
        return self.j.wait(same, "the page view to finish drawing")

    def close_news(self, timeout=20):
        try:
            close = self.j.wait_find("the news window", timeout=timeout, text="Close", under="NewsWindowController")
        except StepFailed:
            return
        self.j.click(close)
        self.j.wait(lambda: not self.j.find(cls="lumora::NewsWindowController"), "the news window to close")

    def modal_texts(self):
        """Texts of the shown windows other than the main one (alerts, questions)."""
        out = []
        for e in self.j.widgets():
            if e.get("kind") == "widget" and e.get("cls") in ("QMessageBox",) and e.get("modal") is not None:
                out.append(e.get("text"))
        for e in self.j.find_all(cls="QLabel", under="QMessageBox"):
            if e.get("text"):
                out.append(e["text"])
        return out

    def tab(self, name):
        self.j.click(self.j.wait_find("the %s tab" % name, name=name))

    def page_number(self):
        return self.j.find(cls="QLabel", under="AppInfoView")

    def next_page(self):
        nxt = self.j.wait_find("the next-page button", name="nextPageButton")
        if not nxt.get("enabled", True):
            return False
        before = self.page_view_image()
        self.j.click(nxt)
        self.j.wait(lambda: changed(self.page_view_image(), before) > 0, "the next page")
        return True

    def first_page(self):
        for _ in range(20):
            prev = self.j.find(name="previousPageButton")
            if not prev or not prev.get("enabled", True):
                return
            self.j.click(prev)
            time.sleep(0.2)

    def first_drawn_item(self, tab):
        """The first item of the tab once it is chosen and the item's picture is drawn: the map
        before the tab came up still lists the last tab's cells in the same places, and a drag from a
        cell whose picture is still loading starts nothing."""
        j = self.j
        self.tab(tab)
        j.wait(lambda: (j.find(name=tab) or {}).get("checked"), "the %s tab chosen" % tab)
        j.fresh_map()

        def drawn():
            cells = [c for c in j.find_all(kind="cell") if "LORFolderThumbnailView" not in c["cls"]]
            return cells and picture_drawn(j.screen().crop(cells[0]["x"], cells[0]["y"], cells[0]["w"], cells[0]["h"])) \
                and cells[0]
        return j.wait(drawn, "the first item of %s with its picture" % tab)

    def drop_cell(self, cell, x, y):
        self.j.drag(*self.j.centre(cell), x, y)

    def deselect(self):
        vp = self.viewport()
        self.j.click_at(vp["x"] + 6, vp["y"] + vp["h"] - 6)

    # ---- start 1 ----

    def first_start(self):
        j = self.j
        with self.step("first start: the start window"):
            j.start_editor()
            j.wait_find("the start window", cls="lumora::newSelectProductWindow")
            # No book was ever opened: nothing is offered to recover or reopen.
            if self.modal_texts():
                raise StepFailed("a first start asks: %s" % self.modal_texts())

        with self.step("first start: a product chosen through every step"):
            j.click(j.wait_find("the New book button", cls="lumora::MouseOverButton", under="NewSelectStepTopController"))
            for under in ("NewSelectStepBookTypeController", "SizeStepController", "NewSelectStepBookFinishController"):
                j.click(j.wait_find("the %s choice" % under, cls="lumora::MouseOverButton", under=under))
            buttons = j.wait(lambda: sorted(j.find_all(cls="lumora::MouseOverButton", under="NewSelectStepBookPageController"),
                                            key=lambda e: e["y"]) or None, "the page-count step")
            j.click(buttons[0])  # the smallest page count
            j.wait(lambda: j.find(cls="lumora::MouseOverButton", under="NewSelectStepBookPageController")["enabled"], "Create")
            j.click(sorted(j.find_all(cls="lumora::MouseOverButton", under="NewSelectStepBookPageController"),
                           key=lambda e: e["y"])[-1])
            self.main_window()
            self.close_news()
            desc = j.wait_find("the book's description", name="bookDescription")
            j.log("  book: %s" % desc["text"])
            self.view()

        with self.step("first start: marker photos dragged from the Pictures tab"):
            self.tab("tab_btn_img")
            cells = j.wait(lambda: len(j.find_all(kind="cell", cls="lumora::LORFolderThumbnailView")) >= 4 and
                           j.find_all(kind="cell", cls="lumora::LORFolderThumbnailView"), "the photos in the Pictures tab")
            for n in range(3):
                vp = self.viewport()
                before = count_red(self.page_view_image())
                cell = j.find(kind="cell", text="marker-%d.png" % n)
                self.drop_cell(cell, vp["x"] + vp["w"] // 2, vp["y"] + vp["h"] // 2)
                j.wait(lambda: count_red(self.page_view_image()) > before,
                       "the red corner of marker-%d on the page" % n)
                if n < 2:
                    self.next_page()
            self.first_page()

        with self.step("first start: a text in a face chosen from the font pop-up"):
            self.face = "DejaVu Serif Bold" if "fontface" not in self.skip else None
            vp = self.viewport()
            j.click(j.wait_find("the Text tool", name="toolButton6"))
            j.click_at(vp["x"] + vp["w"] // 2 + 60, vp["y"] + 60)
            editing = j.wait_find("the text being edited", cls="lumora::KROImplaceTextView")
            self.text_at = (editing["x"] + 3, editing["y"] + editing["h"] // 2)
            j.type("Journey")
            font = j.wait_find("the font pop-up", name="fontName")
            if self.face:
                j.click_at(font["x"] + font["w"] - 8, font["y"] + font["h"] // 2)
                j.click(j.wait_find("%s in the pop-up" % self.face, kind="row", text=self.face))
                j.wait(lambda: j.find(name="fontName")["text"] == self.face, "the font pop-up to show the face")
            else:
                self.face = font["text"]
            # A click beside the page ends the editing.
            self.deselect()
            j.wait(lambda: not j.find(cls="lumora::KROImplaceTextView"), "the text's editing to end")

        with self.step("first start: a shape"):
            vp = self.viewport()
            before = self.page_view_image()
            j.click(j.wait_find("the Shape tool", name="toolButton7"))
            j.drag(vp["x"] + vp["w"] // 2 - 200, vp["y"] + vp["h"] - 120, vp["x"] + vp["w"] // 2 - 120, vp["y"] + vp["h"] - 50)
            j.wait(lambda: changed(self.page_view_image(), before) > 40, "the shape on the page")
            j.click(j.wait_find("the Select tool", name="toolButton2"))

        if "boxlayout" not in self.skip:
            with self.step("first start: a service box layout downloaded and dropped"):
                self.next_page()
                self.tab("tab_btn_box")
                cell = j.wait(lambda: j.find(kind="cell", cls="lumora::LORBoxThumbnailView"), "the layouts")
                j.click(cell, button=3)
                j.click(j.wait_find("Download in the layout's menu", kind="action", text="Download"))
                # The file arrives and the progress window goes; the grid repaints meanwhile.
                j.wait(lambda: not [e for e in j.widgets() if e.get("modal") is not None and "LORMainWindow" not in e["cls"]]
                       and j.ui().get("alive"), "the download to finish")
                before = self.page_view_image()
                vp = self.viewport()
                self.drop_cell(j.find(kind="cell", text=cell["text"]), vp["x"] + vp["w"] // 2, vp["y"] + vp["h"] // 2)
                j.wait(lambda: changed(self.page_view_image(), before) > 40, "the layout's boxes on the page")
                self.first_page()

        with self.step("first start: a mask, a board, a design board"):
            for tab in ("tab_btn_mask", "tab_btn_bg", "tab_btn_design"):
                if tab == "tab_btn_design":
                    # A design board replaces its page: one of its own.
                    for _ in range(3):
                        self.next_page()
                cell = self.first_drawn_item(tab)
                before = self.page_view_image()
                vp = self.viewport()
                self.drop_cell(cell, vp["x"] + vp["w"] // 2 + 10, vp["y"] + vp["h"] // 2 + 10)
                self.answer_questions()
                j.wait(lambda: changed(self.page_view_image(), before) > 40, "%s's item on the page" % tab)

        with self.step("first start: save as, edit, save again"):
            os.makedirs(os.path.dirname(self.book), exist_ok=True)
            j.menu("File", "Save As…")
            self.answer_save_question()
            name = j.wait_find("the file name field", name="fileNameEdit", under="QFileDialog")
            j.click(name)
            j.key("ctrl+a")
            j.type(self.book)
            j.key("Return")
            j.wait(lambda: os.path.exists(self.book) and not j.find(cls="QFileDialog"), "the book file %s" % self.book)
            j.wait(lambda: "Journey" in self.main_window()["text"], "the book's name in the window title")
            self.no_alert("after Save As")
            stamp = os.stat(self.book).st_mtime_ns
            self.tab("tab_btn_img")
            vp = self.viewport()
            before = count_red(self.page_view_image())
            self.drop_cell(j.wait_find("marker-3", kind="cell", text="marker-3.png"), vp["x"] + vp["w"] // 2 - 150,
                           vp["y"] + vp["h"] // 2 - 100)
            j.wait(lambda: count_red(self.page_view_image()) > before, "the edit on the page")
            self.move_over_view()
            j.key("ctrl+s")
            # The question before every save: keep the pictures as they are.
            self.answer_save_question()
            j.wait(lambda: os.stat(self.book).st_mtime_ns != stamp or self.modal_texts(), "the second save")
            self.no_alert("after the second save")
            j.wait(lambda: os.stat(self.book).st_mtime_ns != stamp, "the book file rewritten by the second save")

        with self.step("first start: every page as it is drawn"):
            self.pages = self.record_pages()
            j.log("  %d page views recorded" % len(self.pages))

        with self.step("first start: quit"):
            self.move_over_view()
            j.quit_editor()

    def wait_repaint(self):
        """Two further writes of the editor's map: its main thread has gone round its loop."""
        for _ in range(2):
            alive = self.j.ui().get("alive")
            self.j.wait(lambda: self.j.ui().get("alive") != alive, "the editor to go on")

    def answer_save_question(self):
        """The question before a save (make large pictures smaller?) is answered: save as they are."""
        self.j.click(self.j.wait_find("the save question", text="Optimise and Save", cls="QPushButton", under="QMessageBox")
                     and self.j.find(text="Save", cls="QPushButton", under="QMessageBox"))
        self.j.wait(lambda: not self.j.find(text="Optimise and Save", cls="QPushButton"), "the save question to close")

    def answer_questions(self, seconds=1.5):
        """A question that comes up (a design board's, say) is answered with its first button."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            buttons = self.j.find_all(cls="QPushButton", under="QMessageBox")
            if buttons:
                self.j.log("  question: %s -> %s" % (" / ".join(self.modal_texts()), buttons[0]["text"]))
                self.j.click(buttons[0])
                return
            time.sleep(0.1)

    # ---- start 2 ----

    def open_book_from_start_window(self):
        j = self.j
        j.wait_find("the start window", cls="lumora::newSelectProductWindow")
        recent = j.wait(lambda: j.find(cls="QPushButton", under="NewSelectStepTopController", tip=self.book) or
                        j.find(cls="lumora::MouseOverButton", under="NewSelectStepTopController"), "the start window's buttons")
        if recent["cls"] == "QPushButton":
            j.log("  from the recent list: %s" % recent["text"])
            j.click(recent)
        else:
            # Saving does not enter a book in the list; its first opening does.
            j.log("  not in the recent list yet: Open a book")
            j.click(sorted(j.find_all(cls="lumora::MouseOverButton", under="NewSelectStepTopController"),
                           key=lambda e: e["y"])[2])
            name = j.wait_find("the file name field", name="fileNameEdit", under="QFileDialog")
            j.click(name)
            j.key("ctrl+a")
            j.type(self.book)
            j.key("Return")
        j.wait(lambda: self.modal_texts() or (j.find(cls="lumora::LORMainWindowController") and "Journey" in j.find(
            cls="lumora::LORMainWindowController")["text"]), "the book's window")
        self.no_alert("on opening the book", seconds=0.5)
        self.close_news(timeout=10)
        self.no_alert("on opening the book")

    def compare_pages(self):
        now = self.record_pages()
        if len(now) != len(self.pages):
            raise StepFailed("%d page views now, %d before" % (len(now), len(self.pages)))
        for n, (a, b) in enumerate(zip(self.pages, now)):
            differing = real_differences(a, b)
            if differing > 40:
                raise StepFailed("page view %d differs from the first start's in %d pixels (page-%d-start-*.png in %s)"
                                 % (n, differing, n, self.j.shots))

    def secret_files_owner_only(self):
        folder = os.path.join(self.j.home, ".local", "share", "Zudidodi", "LumoraEditor", "secrets")
        if not os.path.isdir(folder):
            raise StepFailed("no secret store in %s" % folder)
        for root, _, files in os.walk(folder):
            for name in [None] + files:
                path = os.path.join(root, name) if name else root
                mode = os.stat(path).st_mode & 0o777
                if mode & 0o077:
                    raise StepFailed("%s has mode %o: others may read the password" % (path, mode))

    def order(self, label):
        """Order: both PDFs arrive in the service's upload folder, whole, with the book's pages."""
        j = self.j
        before = set(os.listdir(j.uploads))
        j.click(j.wait_find("the Order button", name="orderButton"))
        # A page left as it came is pointed out first.
        end = time.monotonic() + 120
        while True:
            done = j.find(cls="lumora::OrderUploadCompletedWindowController")
            if done:
                break
            if time.monotonic() > end:
                raise StepFailed("the order did not finish")
            j.check_alive("the order")
            ok = j.find(text="OK", cls="QPushButton", under="QMessageBox")
            texts = self.modal_texts()
            if any("not been changed" in t for t in texts):
                # Its button may come a map later than its text.
                if ok:
                    j.click(ok)
                    j.wait(lambda: not any("not been changed" in t for t in self.modal_texts()), "the warning to close")
                else:
                    time.sleep(0.1)
                continue
            if texts:
                raise StepFailed("the order %s shows: %s" % (label, " / ".join(texts)))
            j.wait(lambda: j.find(cls="lumora::OrderUploadCompletedWindowController") or self.modal_texts(),
                   "the order's upload to finish")
            if time.monotonic() > end:
                raise StepFailed("the order did not finish")
        new = j.wait(lambda: sorted(set(os.listdir(j.uploads)) - before) if len(
            [f for f in set(os.listdir(j.uploads)) - before if f.endswith(".pdf")]) >= 2 else None,
                     "both PDFs in the upload folder")
        j.log("  uploaded: %s" % ", ".join(new))
        for name in new:
            path = os.path.join(j.uploads, name)
            check = subprocess.run(["qpdf", "--check", path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                   timeout=120)
            if check.returncode != 0:
                raise StepFailed("qpdf --check %s:\n%s" % (name, check.stdout[-2000:]))
        prints = [n for n in new if n.endswith("-print.pdf")] or new
        self.check_pdf_pages(os.path.join(j.uploads, prints[0]))
        j.click(j.wait_find("Close in the sent window", name="closeButton", under="OrderUploadCompletedWindowController"))
        j.wait(lambda: not j.find(cls="lumora::OrderUploadCompletedWindowController"), "the sent window to close")

    def check_pdf_pages(self, path):
        """The print PDF's pages, drawn small: the marker photos' red corners are on them."""
        out = os.path.join(self.j.work, "pdf-pages")
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
        subprocess.run(["pdftoppm", "-r", "12", path, os.path.join(out, "p")], check=True, timeout=120)
        pages = sorted(os.listdir(out))
        red = [count_red(ximage.from_ppm(open(os.path.join(out, p), "rb").read())) for p in pages]
        self.j.log("  %s: %d pages, red marker pixels per page %s" % (os.path.basename(path), len(pages), red))
        if not pages or sum(1 for r in red if r > 0) < 2:
            raise StepFailed("the print PDF's pages do not show the book's photos (red pixels per page %s)" % red)

    def second_start(self):
        j = self.j
        with self.step("second start: the book from the start window, no warning"):
            j.start_editor()
            self.open_book_from_start_window()

        with self.step("second start: every page as it was"):
            self.compare_pages()

        with self.step("second start: the text keeps its face"):
            self.first_page()
            font = self.text_face()
            if font != self.face:
                raise StepFailed("the text came back in %r" % font)

        with self.step("second start: the sample account saved in Preferences"):
            login, password = self.sample_account()
            j.menu("Lumora Editor", "Preferences…")
            j.click_text("Log-in", cls="QPushButton", under="LORConfigurationController")
            for field, value in (("userIdField", login), ("passwordField", password)):
                e = j.wait_find("the %s" % field, name=field)
                j.click(e)
                j.key("ctrl+a")
                j.type(value)
            j.click_text("OK", cls="QPushButton", under="LORConfigurationController")
            j.wait(lambda: not j.find(cls="lumora::LORConfigurationController") or self.modal_texts(), "Preferences to close")
            self.no_alert("after saving the account")
            self.secret_files_owner_only()

        with self.step("second start: order", seconds=150):
            self.order("at the second start")

        with self.step("second start: quit"):
            j.quit_editor()

    # ---- start 3 ----

    def choose_first_enabled(self, under):
        j = self.j
        buttons = j.wait(lambda: [e for e in sorted(j.find_all(cls="lumora::MouseOverButton", under=under),
                                                    key=lambda e: (e["y"], e["x"])) if e.get("enabled", True)],
                         "a choice in %s" % under)
        j.click(buttons[0])

    def template_routes(self):
        """Every template group, in every shape its tab strip offers and every cover type it allows."""
        j = self.j
        routes = []
        for group in range(8):
            for shape in range(3):
                for cover in range(2):
                    routes.append((group, shape, cover))
        made = []
        failed = []
        tried = set()
        groups = None
        for group, shape, cover in routes:
            if groups is not None and group >= groups:
                break
            self.begin_template_route()
            cells = j.wait(lambda: j.find_all(kind="cell", cls="lumora::NewTemplateThumbnailView"), "the template groups")
            groups = len(cells)
            name = cells[group]["text"]
            tabs = j.click_until(
                lambda: ([c for c in j.find_all(kind="cell", cls="lumora::NewTemplateThumbnailView") if c["text"] == name]
                         or [None])[0],
                lambda: j.find(cls="lumora::SizeAndShapeTabContainerView"), "the shape tabs")
            before = j.find(cls="QLabel", under="ShapeStepController", contains="Choose")
            j.click_at(tabs["x"] + 374 + 228 * shape, tabs["y"] + 25)
            time.sleep(0.3)
            j.click(sorted(j.find_all(cls="lumora::MouseOverButton", under="ShapeStepController"), key=lambda e: e["y"])[-1])
            types = j.wait(lambda: j.find_all(cls="lumora::MouseOverButton", under="NewSelectStepBookTypeController") or
                           (not j.find(cls="lumora::ShapeStepController") and [None]) or
                           (j.find(cls="lumora::ShapeStepController") and shape and j.find_all(cls="QLabel", contains="not")),
                           "the cover types after the shape")
            if not types or types[0] is None or not j.find(cls="lumora::NewSelectStepBookTypeController"):
                self.leave_product_window()
                continue
            enabled = [t for t in sorted(types, key=lambda e: e["x"]) if t.get("enabled", True)]
            if cover >= len(enabled):
                self.leave_product_window()
                continue
            label = "%s shape %d cover %d" % (name, shape, cover)
            if label in tried:
                self.leave_product_window()
                continue
            tried.add(label)
            j.click(enabled[cover])
            self.choose_first_enabled("SizeStepController")
            self.choose_first_enabled("NewSelectStepBookFinishController")
            buttons = j.wait(lambda: sorted(j.find_all(cls="lumora::MouseOverButton", under="NewSelectStepBookPageController"),
                                            key=lambda e: e["y"]) or None, "the page-count step")
            j.click(buttons[0])
            j.click(sorted(j.find_all(cls="lumora::MouseOverButton", under="NewSelectStepBookPageController"),
                           key=lambda e: e["y"])[-1])
            j.wait(lambda: self.modal_texts() or j.find(cls="lumora::NewsWindowController") or (
                not j.find(cls="lumora::newSelectProductWindow") and j.find(cls="lumora::LORMainWindowController")),
                   "the template book (%s)" % label)
            texts = self.modal_texts()
            if texts:
                j.log("  template route %s FAILED: %s" % (label, " / ".join(texts)))
                failed.append("%s (%s)" % (label, texts[-1]))
                j.screenshot("template-route-failed")
                for _ in range(3):
                    ok = j.find(cls="QPushButton", under="QMessageBox")
                    if not ok:
                        break
                    j.click(ok)
                    time.sleep(0.5)
                self.leave_product_window()
                continue
            self.close_news(timeout=5)
            j.wait(lambda: not j.find(cls="lumora::newSelectProductWindow") and j.find(name="bookDescription"),
                   "the template book's window")
            j.log("  template route %s: %s" % (label, j.find(name="bookDescription")["text"]))
            made.append(label)
        if j.find(cls="lumora::newSelectProductWindow"):
            # The last route tried was one the product does not offer: back to the journey's book.
            bar = sorted([e for e in j.find_all(cls="lumora::MouseOverButton", under="newSelectProductWindow/QWidget")
                          if e["y"] < j.find(cls="lumora::newSelectProductWindow")["y"] + 60], key=lambda e: e["x"])
            j.click(bar[2])
            j.click(j.wait_find("the book in the recent list", cls="QPushButton", under="NewSelectStepTopController",
                                tip=self.book))
            j.wait(lambda: j.find(text="No", cls="QPushButton", under="QMessageBox") or (
                not j.find(cls="lumora::newSelectProductWindow") and j.find(name="bookDescription")), "the journey's book")
            no = j.find(text="No", cls="QPushButton", under="QMessageBox")
            if no:
                j.click(no)
            self.close_news(timeout=5)
            j.wait(lambda: not j.find(cls="lumora::newSelectProductWindow") and j.find(name="tab_btn_img"),
                   "the journey's book in the main window")
        if failed:
            raise StepFailed("template routes that made no book: %s" % "; ".join(failed))
        if not made:
            raise StepFailed("no template route made a book")
        return made

    def close_news_by_escape(self):
        """The news window brought forward by the window system and closed with Escape."""
        j = self.j
        j.wait_find("the news window", cls="lumora::NewsWindowController")
        windows = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(j.editor.pid), "--name", "^News$"],
                                 env=j.env(), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                                 timeout=20).stdout.split()
        if not windows:
            raise StepFailed("no news window on the X server")
        # Activated as a window manager does it where there is one, given the focus where not.
        if subprocess.run(["xdotool", "windowactivate", "--sync", windows[-1]], env=j.env(), stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, timeout=20).returncode != 0:
            j.xdotool("windowfocus", "--sync", windows[-1])
        j.xdotool("key", "Escape")
        j.wait(lambda: not j.find(cls="lumora::NewsWindowController"), "the news window to close on Escape")

    def new_from_template_leaving_book_unsaved(self):
        """File > New from Template…, answering No when it asks to save the open book."""
        j = self.j
        j.menu("File", "New from Template…")
        j.wait(lambda: j.find(kind="cell", cls="lumora::NewTemplateThumbnailView") or
               j.find(text="No", cls="QPushButton", under="QMessageBox"), "the template groups or the unsaved question")
        no = j.find(text="No", cls="QPushButton", under="QMessageBox")
        if no:
            j.click(no)

    def book_by_template(self, group, shape, next_page=False):
        """A template book from the File menu: a group's cell, a shape's tab, the first choice of each step."""
        j = self.j
        self.new_from_template_leaving_book_unsaved()
        j.wait(lambda: len(j.find_all(kind="cell", cls="lumora::NewTemplateThumbnailView")) > group, "the template groups")
        tabs = j.click_until(lambda: j.find_all(kind="cell", cls="lumora::NewTemplateThumbnailView")[group],
                             lambda: j.find(cls="lumora::SizeAndShapeTabContainerView"), "the shape tabs")
        j.click_at(tabs["x"] + 374 + 228 * shape, tabs["y"] + 25)
        if next_page:
            arrows = [b for b in j.find_all(cls="lumora::MouseOverButton", under="ShapeStepController")
                      if b.get("name") != "shapeNextButton"]
            if arrows:
                j.click(sorted(arrows, key=lambda e: e["x"])[-1])
        j.click(j.wait_find("the shape step's Next", name="shapeNextButton"))
        self.book_from_type_step()

    def book_from_type_step(self):
        j = self.j
        self.choose_first_enabled("NewSelectStepBookTypeController")
        self.choose_first_enabled("SizeStepController")
        self.choose_first_enabled("NewSelectStepBookFinishController")
        buttons = j.wait(lambda: sorted(j.find_all(cls="lumora::MouseOverButton", under="NewSelectStepBookPageController"),
                                        key=lambda e: e["y"]) or None, "the page-count step")
        j.click(buttons[0])
        j.wait(lambda: j.find(cls="lumora::MouseOverButton", under="NewSelectStepBookPageController")["enabled"], "Create")
        j.click(sorted(j.find_all(cls="lumora::MouseOverButton", under="NewSelectStepBookPageController"),
                       key=lambda e: e["y"])[-1])

    def menus_after_news_closed_by_escape(self):
        """Books made one after another, each news window closed with Escape: the File menu and the
        Pictures tab's Open… still answer the mouse."""
        j = self.j
        self.book_by_template(0, 1)
        self.close_news_by_escape()
        self.book_by_template(1, 1, next_page=True)
        self.close_news_by_escape()
        j.menu("File", "New Book")
        no = j.wait(lambda: j.find(text="No", cls="QPushButton", under="QMessageBox") or
                    j.find(cls="lumora::NewSelectStepBookTypeController"), "the book types or the unsaved question")
        if no.get("cls") == "QPushButton":
            j.click(no)
        self.book_from_type_step()
        self.close_news_by_escape()
        self.tab("tab_btn_img")
        j.click(j.wait_find("the Pictures tab's Open…", cls="lumora::MouseOverButton", under="LORFolderView",
                            tip="Choose a folder"))
        j.wait_find("the folder chooser", timeout=10, cls="QFileDialog")
        j.click(j.wait_find("Cancel in the folder chooser", text="Cancel", cls="QPushButton", under="QFileDialog"))
        j.wait(lambda: not j.find(cls="QFileDialog"), "the folder chooser to close")
        title = j.wait_find("the File menu", text="File", kind="action", cls="QMenuBar")
        for attempt in range(2):
            j.click(title)
            try:
                j.wait(lambda: j.find(kind="action", cls="QMenu", text="New Book"), "the File menu to open", timeout=5)
                break
            except StepFailed:
                if attempt == 1:
                    raise
        j.key("Escape")
        j.wait(lambda: not j.find(kind="action", cls="QMenu", text="New Book"), "the File menu to close")

    def leave_product_window(self):
        """The next route starts from the product window where this one stopped."""

    def begin_template_route(self):
        j = self.j
        if not j.find(cls="lumora::newSelectProductWindow"):
            # The template book just made is left unsaved.
            self.new_from_template_leaving_book_unsaved()
            return
        # Start over (the third button of the top bar), then From a template.
        bar = sorted([e for e in j.find_all(cls="lumora::MouseOverButton", under="newSelectProductWindow/QWidget")
                      if e["y"] < j.find(cls="lumora::newSelectProductWindow")["y"] + 60], key=lambda e: e["x"])
        j.click(bar[2])
        top = j.wait(lambda: sorted(j.find_all(cls="lumora::MouseOverButton", under="NewSelectStepTopController"),
                                    key=lambda e: e["y"]) or None, "the start step")
        j.click(top[1])

    def third_start(self):
        j = self.j
        with self.step("third start: the book from the recent list"):
            j.start_editor()
            self.open_book_from_start_window()
            if "secretstore" not in self.skip:
                self.secret_files_owner_only()

        if "secretstore" not in self.skip:
            with self.step("third start: order without typing the password", seconds=150):
                self.order("at the third start")

        if "templates" not in self.skip:
            with self.step("third start: a book through each template route", seconds=240):
                self.template_routes()

        if "newsescape" not in self.skip:
            with self.step("third start: the menus answer after news windows closed with Escape", seconds=120):
                self.menus_after_news_closed_by_escape()

        if "recovery" in self.skip:
            return
        with self.step("third start: kill -9 after an edit, the recovery brings it back", seconds=120):
            self.tab("tab_btn_img")
            vp = self.viewport()
            self.deselect()
            before = count_red(self.settled_view())
            self.drop_cell(j.wait_find("marker-5", kind="cell", text="marker-5.png"), vp["x"] + vp["w"] // 2,
                           vp["y"] + vp["h"] // 2)
            j.wait(lambda: count_red(self.page_view_image()) > before, "the edit on the page")
            self.deselect()
            edited = count_red(self.settled_view())
            # Long enough for the shown page to be written after its edits settle.
            time.sleep(6)
            j.kill_editor()
            j.start_editor()
            question = j.wait(lambda: j.find_all(cls="QPushButton", under="QMessageBox") and self.modal_texts(),
                              "the offer to recover the book")
            j.log("  recovery: %s" % " / ".join(question))
            buttons = j.find_all(cls="QPushButton", under="QMessageBox")
            j.click(buttons[0])
            self.main_window()
            self.close_news(timeout=10)
            self.deselect()
            j.wait(lambda: count_red(self.settled_view()) >= edited, "the edit back on the page after the recovery",
                   timeout=20)

        with self.step("third start: quit"):
            # The recovered book holds the edit unsaved: the question comes, and it is left so.
            j.quit_editor(discard=True)

    def sample_account(self):
        text = open(os.path.join(self.j.source, "data", "service", "order_account.xml")).read()
        import re
        login = re.search(r'loginid="([^"]+)"', text).group(1)
        password = re.search(r'password="([^"]+)"', text).group(1)
        return login, password

    def text_face(self):
        """The face the font pop-up shows for the journey's text, selected with a click."""
        j = self.j
        j.click(j.wait_find("the Select tool", name="toolButton2"))
        x, y = self.text_at
        # The text is a few pixels high at this zoom: a small search around where it was typed.
        for dx, dy in ((0, 0), (6, 0), (12, 0), (6, -2), (6, 2), (18, 0)):
            j.click_at(x + dx, y + dy)
            try:
                return j.wait_find("the font pop-up", name="fontName", timeout=2)["text"]
            except StepFailed:
                continue
        raise StepFailed("the text could not be selected where it was typed")

    def move_over_view(self):
        vp = self.viewport()
        self.j.move(vp["x"] + 4, vp["y"] + 4)

    def no_alert(self, when, seconds=2.0):
        """No alert comes up within a moment (an alert is a window of its own with text)."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            texts = self.modal_texts()
            if texts:
                raise StepFailed("an alert %s: %s" % (when, " / ".join(texts)))
            time.sleep(0.2)

    def record_pages(self):
        """Every page view, from the first, each once it has finished drawing, nothing selected."""
        j = self.j
        self.first_page()
        self.deselect()
        shots = []
        for n in range(20):
            self.deselect()
            image = self.settled_view()
            shots.append(image)
            image.save_png(os.path.join(j.shots, "page-%d-start-%d.png" % (n, j.starts)))
            nxt = j.find(name="nextPageButton")
            if not nxt or not nxt.get("enabled", True):
                break
            j.click(nxt)
            # Blank pages look alike: the page is taken once the view has drawn again.
            self.wait_repaint()
        return shots


def in_own_network(argv):
    """Runs the journey again inside a network namespace of its own; None when none can be had."""
    if os.environ.get("LUMORA_JOURNEY_NETNS") == "1":
        return None
    for prefix in (["unshare", "--net"], ["unshare", "--user", "--map-root-user", "--net"]):
        try:
            probe = subprocess.run(prefix + ["true"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
        except (OSError, subprocess.TimeoutExpired):
            continue
        if probe.returncode == 0:
            env = dict(os.environ, LUMORA_JOURNEY_NETNS="1")
            return subprocess.run(prefix + [sys.executable, os.path.abspath(__file__)] + argv, env=env).returncode
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--until", default="")
    args = parser.parse_args()
    for tool in ("Xvfb", "xdotool", "xwd", "gdb", "qpdf", "pdftoppm"):
        if not shutil.which(tool):
            print("journey: %s is missing (tools/packages.txt)" % tool)
            return 1
    status = in_own_network(sys.argv[1:])
    if status is not None:
        return status
    if os.environ.get("LUMORA_JOURNEY_NETNS") == "1":
        harness.loopback_up()
    else:
        print("journey: no network namespace could be made; the print service takes port %d of this machine" %
              harness.SERVICE_PORT)

    root = os.path.join(os.path.abspath(args.build), "journey")
    os.makedirs(root, exist_ok=True)
    work = tempfile.mkdtemp(prefix="run-", dir=root)
    shots = os.path.join(work, "shots")
    j = harness.Journey(os.path.abspath(args.build), os.path.abspath(args.source), work, shots)
    road = Road(j)
    ok = False
    try:
        j.start()
        os.makedirs(os.path.join(j.home, "Pictures"), exist_ok=True)
        for n, colour in enumerate(PHOTO_COLOURS):
            marker_photo(1200, 900, colour).save_png(os.path.join(j.home, "Pictures", "marker-%d.png" % n))
        for part in ("first_start", "second_start", "third_start"):
            if not hasattr(road, part):
                break
            getattr(road, part)()
            if args.until == part:
                break
        ok = True
    except StepFailed as e:
        print("\njourney FAILED: %s\n(run folder %s)" % (e, work), flush=True)
    finally:
        j.stop()
    if ok:
        j.log("journey passed")
        if not os.environ.get("LUMORA_JOURNEY_KEEP"):
            shutil.rmtree(work, ignore_errors=True)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
