// One write at a time per form or dialog: `run` ignores a call while the last one
// is still running (a double click never writes twice), and `busy` disables
// the buttons meanwhile.
import { useCallback, useRef, useState } from 'react';

export function useBusy() {
  const running = useRef(false);
  const [busy, setBusy] = useState(false);
  const run = useCallback(async (work: () => Promise<void>) => {
    if (running.current) return;
    running.current = true;
    setBusy(true);
    try {
      await work();
    } finally {
      running.current = false;
      setBusy(false);
    }
  }, []);
  return { busy, run };
}
