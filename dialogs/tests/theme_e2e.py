"""The editor's theme under Xvfb: a copy of the program beside its own "options" and "themes" (the
program finds them through its resolved executable path, so a symbolic link would not do), user
settings from LUMRA_SETTINGS, the configuration folder or "mysettings", judged by the colours and
sizes of screenshots."""

import os
import shutil
import unittest

import gui
import lumra_test as lt

# The shared rules the generated colour sheet imports: paint everything with the named colours.
LUMRA_CSS = """* { background-color: @Lumra-bg; background-image: none; color: @Lumra-fg; }
button { background-color: @Lumra-dark; border-color: @Lumra-hl; }
"""


class ThemeTest(gui.GuiTestCase):
    def setUp(self):
        super().setUp()
        self.base = self.path("base")
        os.makedirs(os.path.join(self.base, "themes"))
        self.program = os.path.join(self.base, "Lumra-dialogs")
        shutil.copy2(lt.program("Lumra-dialogs"), self.program)
        self.write("base/themes/_Lumra.css", LUMRA_CSS)

    def write(self, name, text):
        path = self.path(name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)

    def shot(self, name=None, env=None, text="Themed dialog"):
        d = self.start("--info", "--text=" + text, program=self.program, env=env)
        if name:
            path = self.keep_screenshot(d, name)
        else:
            path = self.path("shot.png")
            d.settled_screenshot(path)
        width, height, pixels = gui.rgb_pixels(path)
        d.keys("Return")
        self.assertAnswer(d, 0, "")
        return width, height, pixels

    def colours(self, pixels):
        return set(pixels[i:i + 3] for i in range(0, len(pixels), 3))

    def test_colours_from_the_shared_options(self):
        self.write("base/options", "[Theme Colors]\nBackground=200;30;40\nForeground=250;250;120\n"
                                   "Highlight=0;255;0\n")
        _, _, pixels = self.shot("theme")
        self.assertEqual(gui.most_common_colour(pixels), (200, 30, 40))
        # The button shows the darkened background (factor 0.1 for this luminance).
        self.assertIn(bytes((20, 3, 4)), self.colours(pixels))

    def test_without_options_the_default_colours_apply(self):
        _, _, pixels = self.shot()
        self.assertEqual(gui.most_common_colour(pixels), (72, 72, 72))
        self.assertIn(bytes((7, 7, 7)), self.colours(pixels))

    def test_theme_file_replaces_the_colour_sheet(self):
        self.write("base/themes/Green.css", "* { background-color: rgb(0,160,0); background-image: none; }\n")
        self.write("base/options", "[General]\nTheme=Green\n[Theme Colors]\nBackground=200;30;40\n")
        _, _, pixels = self.shot()
        self.assertEqual(gui.most_common_colour(pixels), (0, 160, 0))
        self.write("base/options", "[General]\nTheme=Missing\n[Theme Colors]\nBackground=200;30;40\n")
        _, _, pixels = self.shot()
        self.assertEqual(gui.most_common_colour(pixels), (200, 30, 40))

    def test_user_settings_win(self):
        self.write("base/options", "[Theme Colors]\nBackground=200;30;40\n")
        # The configuration folder of a multi-user installation.
        self.write("home/.config/Lumra/options", "[Theme Colors]\nBackground=10;20;200\n")
        _, _, pixels = self.shot()
        self.assertEqual(gui.most_common_colour(pixels), (10, 20, 200))
        # LUMRA_SETTINGS names another folder, whatever MultiUser says.
        self.write("mine/options", "[Theme Colors]\nBackground=90;0;90\n")
        _, _, pixels = self.shot(env=self.environment(LUMRA_SETTINGS=self.path("mine")))
        self.assertEqual(gui.most_common_colour(pixels), (90, 0, 90))
        # A single-user installation keeps its user settings beside the program.
        self.write("base/options", "[General]\nMultiUser=false\n[Theme Colors]\nBackground=200;30;40\n")
        self.write("base/mysettings/options", "[Theme Colors]\nBackground=0;100;100\n")
        _, _, pixels = self.shot()
        self.assertEqual(gui.most_common_colour(pixels), (0, 100, 100))

    def icon_theme(self, folder, with_index):
        """A user icon theme whose folder icons are plain magenta squares."""
        directories = []
        for size in (16, 24, 32, 48):
            sub = "%dx%d/places" % (size, size)
            directories.append(sub)
            os.makedirs(os.path.join(folder, "Lumra-folders", sub))
            for name in ("folder", "inode-directory"):
                lt.magick("-size", "%dx%d" % (size, size), "xc:#ff00ff",
                          os.path.join(folder, "Lumra-folders", sub, name + ".png"))
        if with_index:
            text = "[Icon Theme]\nName=Lumra-folders\nInherits=Adwaita,hicolor\nDirectories=%s\n" % ",".join(directories)
            for size, sub in zip((16, 24, 32, 48), directories):
                text += "\n[%s]\nSize=%d\nContext=Places\nType=Fixed\n" % (sub, size)
            with open(os.path.join(folder, "Lumra-folders", "index.theme"), "w") as f:
                f.write(text)

    def test_user_icon_theme_needs_its_index(self):
        browse = self.path("browse")
        os.makedirs(os.path.join(browse, "a folder"))
        for with_index in (True, False):
            icons = self.path("user-%d/icons" % with_index)
            self.icon_theme(icons, with_index)
            env = self.environment(LUMRA_SETTINGS=os.path.dirname(icons))
            d = self.start("--file-selection", "--filename=" + browse, program=self.program, env=env)
            if with_index:
                path = self.keep_screenshot(d, "icon-theme")
            else:
                path = self.path("shot.png")
                d.settled_screenshot(path)
            _, _, pixels = gui.rgb_pixels(path)
            self.assertEqual(bytes((255, 0, 255)) in self.colours(pixels), with_index)
            d.keys("Escape")
            self.assertAnswer(d, 1, "")

    def test_font_size(self):
        self.write("base/options", "[GUI]\nFontSize=8\n")
        small = self.shot()
        self.write("base/options", "[GUI]\nFontFamily=DejaVu Serif\nFontSize=24\n")
        large = self.shot()
        self.assertGreater(large[0], small[0] * 1.5)
        self.assertGreater(large[1], small[1] * 1.5)


if __name__ == "__main__":
    unittest.main()
