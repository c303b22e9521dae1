// One dot per typed digit, at least four drawn; shakes after a wrong PIN.
import { motion } from 'motion/react';

export const MIN_DOTS = 4;

export function PinDots({ count, shake }: { count: number; shake: boolean }) {
  const total = Math.max(MIN_DOTS, count);
  return (
    <motion.div
      data-testid="pin-dots"
      data-shaking={shake ? 'true' : 'false'}
      dir="ltr"
      className="flex justify-center gap-3"
      animate={shake ? { x: [0, -8, 8, -6, 6, -3, 3, 0] } : { x: 0 }}
      transition={{ duration: 0.4 }}
    >
      {Array.from({ length: total }, (_, i) => (
        <span
          key={i}
          data-filled={i < count ? 'true' : 'false'}
          className={`h-3.5 w-3.5 rounded-full border-2 transition-colors ${
            i < count ? 'border-amber-400 bg-amber-400' : 'border-slate-500 bg-transparent'
          }`}
        />
      ))}
    </motion.div>
  );
}
