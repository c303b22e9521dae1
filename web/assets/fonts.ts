// The page's fonts, bundled with it: no network at run time.
//
// Arabic is set in Noto Sans Arabic (arabic-face.css). Cairo, the face the
// design started from, is drawn wrongly by the WebKitGTK web view in every
// build of it we have (subsets, whole static files, the variable font):
// tanwīn and shadda end up shrunk onto the letters or lost.
// tests/desktop/arabic-text.e2e.mjs measures this in the real window. Latin
// letters and digits come from Inter.
import './arabic-face.css';
import '@fontsource/inter/400.css';
import '@fontsource/inter/500.css';
import '@fontsource/inter/600.css';
import '@fontsource/inter/700.css';
import '@fontsource/jetbrains-mono/400.css';
import '@fontsource/jetbrains-mono/700.css';
