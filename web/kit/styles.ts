// The one look of fields, labels and buttons. Components of the kit use these;
// a screen uses them directly only on controls the kit has no component for.

const INPUT_LOOK =
  'rounded-xl border border-slate-300 bg-white px-3 py-2 text-sm text-slate-800 outline-none focus:border-amber-500 focus:ring-2 focus:ring-amber-200 disabled:cursor-not-allowed disabled:bg-slate-100 aria-[invalid=true]:border-red-500 aria-[invalid=true]:ring-2 aria-[invalid=true]:ring-red-100';
/** A field that fills its column. */
export const INPUT = `w-full ${INPUT_LOOK}`;
/** A field sized by the classes added to it. */
export const INPUT_SIZED = INPUT_LOOK;
export const LABEL = 'mb-1 block text-xs font-bold text-slate-600';

const BUTTON_BASE =
  'inline-flex items-center justify-center gap-2 rounded-xl px-4 py-2 text-sm font-bold transition disabled:cursor-not-allowed disabled:opacity-50';
/** The gold main action. */
export const BUTTON_PRIMARY = `${BUTTON_BASE} bg-amber-500 text-slate-900 hover:bg-amber-400`;
/** The dark main action. */
export const BUTTON_DARK = `${BUTTON_BASE} bg-slate-900 text-white hover:bg-slate-700`;
export const BUTTON_DANGER = `${BUTTON_BASE} bg-red-600 text-white hover:bg-red-700`;
export const BUTTON_SAFE = `${BUTTON_BASE} bg-emerald-600 text-white hover:bg-emerald-700`;
/** The indigo action of the company's own offers and of the reports. */
export const BUTTON_ACCENT = `${BUTTON_BASE} bg-indigo-700 text-white hover:bg-indigo-800`;
/** A quiet grey button (cancel beside a main action). */
export const BUTTON_QUIET = `${BUTTON_BASE} bg-slate-100 text-slate-700 hover:bg-slate-200`;
/** A white outlined button. */
export const BUTTON_PLAIN = `${BUTTON_BASE} border border-slate-300 bg-white text-slate-700 hover:bg-slate-50`;
/**
 * The lifted look of a card or a list's box, drawn without blur: the web view
 * paints a blurred shadow per box on every frame that touches it, which on a
 * page of a hundred cards costs more than the rest of the frame.
 */
export const FLAT_SHADOW = 'shadow-[0_1px_0_0_rgb(15_23_42/0.07)]';
