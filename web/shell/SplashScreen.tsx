// The three-second splash after start-up; a click anywhere skips it.
import { motion } from 'motion/react';
import { useEffect, useRef, useState } from 'react';
import {
  APP_TAGLINE,
  APP_TITLE,
  APP_TITLE_LATIN,
  MAKER_LINE,
  MAKER_LOGO_URL,
  MAKER_NOTICE,
  PRODUCT_LOGO_URL,
} from './branding';

export const SPLASH_DURATION_MS = 3000;
const PROGRESS_TICK_MS = 30;

export interface SplashScreenProps {
  facilityName: string;
  onDone: () => void;
}

export function SplashScreen({ facilityName, onDone }: SplashScreenProps) {
  const [progress, setProgress] = useState(0);
  // The latest callback, so a redraw with a new one neither restarts the count nor calls a stale one.
  const onDoneRef = useRef(onDone);
  onDoneRef.current = onDone;
  const finished = useRef(false);

  const finish = () => {
    if (finished.current) return;
    finished.current = true;
    onDoneRef.current();
  };

  useEffect(() => {
    // Counted from the frame after the splash's first one, when it is known to
    // be on screen, not from when it was made.
    let ticker: ReturnType<typeof setInterval> | undefined;
    let timer: ReturnType<typeof setTimeout> | undefined;
    let frame = requestAnimationFrame(() => {
      frame = requestAnimationFrame(start);
    });
    function start() {
      const started = performance.now();
      ticker = setInterval(() => {
        setProgress(Math.min(1, (performance.now() - started) / SPLASH_DURATION_MS));
      }, PROGRESS_TICK_MS);
      timer = setTimeout(finish, SPLASH_DURATION_MS);
    }
    return () => {
      cancelAnimationFrame(frame);
      clearInterval(ticker);
      clearTimeout(timer);
    };
    // Counted once from the first display.
  }, []);

  const words = APP_TITLE.split(' ');
  const lastWord = words.pop() ?? '';

  return (
    <div
      data-screen="splash"
      dir="rtl"
      onClick={finish}
      className="fixed inset-0 z-[60] flex cursor-pointer select-none flex-col items-center justify-center overflow-hidden bg-gradient-to-b from-slate-950 via-slate-900 to-slate-950 px-6 text-center text-white"
    >
      <motion.div
        initial={{ opacity: 0, y: -12 }}
        animate={{ opacity: 1, y: 0 }}
        transition={{ delay: 0.2, duration: 0.5 }}
        className="mb-10 flex items-center gap-3 text-sm text-slate-300"
      >
        <img src={MAKER_LOGO_URL} alt="" className="h-9 w-9" draggable={false} />
        <span>{MAKER_LINE}</span>
      </motion.div>
      <motion.img
        src={PRODUCT_LOGO_URL}
        alt=""
        draggable={false}
        initial={{ opacity: 0, scale: 0.8 }}
        animate={{ opacity: 1, scale: 1 }}
        transition={{ delay: 0.35, duration: 0.6 }}
        className="mb-6 h-28 w-28 drop-shadow-2xl"
      />
      <motion.h1
        initial={{ opacity: 0, y: 14 }}
        animate={{ opacity: 1, y: 0 }}
        transition={{ delay: 0.5, duration: 0.5 }}
        className="text-5xl font-black tracking-tight"
      >
        {words.join(' ')} <span className="text-amber-400">{lastWord}</span>
      </motion.h1>
      <motion.p
        initial={{ opacity: 0 }}
        animate={{ opacity: 1 }}
        transition={{ delay: 0.65, duration: 0.5 }}
        dir="ltr"
        className="mt-2 font-latin text-lg tracking-[0.3em] text-slate-400"
      >
        {APP_TITLE_LATIN}
      </motion.p>
      <motion.p
        initial={{ opacity: 0 }}
        animate={{ opacity: 1 }}
        transition={{ delay: 0.8, duration: 0.5 }}
        className="mt-4 text-base text-slate-300"
      >
        {APP_TAGLINE}
      </motion.p>
      {facilityName !== '' && (
        <motion.p
          data-testid="splash-facility"
          initial={{ opacity: 0, y: 8 }}
          animate={{ opacity: 1, y: 0 }}
          transition={{ delay: 1, duration: 0.5 }}
          className="mt-6 rounded-xl border border-amber-400/40 bg-amber-400/10 px-5 py-2 text-amber-200"
        >
          {facilityName}
        </motion.p>
      )}
      <div className="absolute bottom-16 left-1/2 w-64 -translate-x-1/2">
        <div className="h-1.5 overflow-hidden rounded-full bg-white/10">
          <div
            role="progressbar"
            aria-valuemin={0}
            aria-valuemax={100}
            aria-valuenow={Math.round(progress * 100)}
            className="h-full rounded-full bg-amber-400"
            style={{ width: `${progress * 100}%` }}
          />
        </div>
      </div>
      <p className="absolute bottom-5 left-0 right-0 text-xs text-slate-400">
        {MAKER_NOTICE} • انقر للتخطي
      </p>
    </div>
  );
}
