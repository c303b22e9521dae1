// Placeholder root until the application shell takes over: shows what the
// desktop host answers to `get_app_info`, or why it could not.
import { useEffect, useState } from 'react';
import { errorText, invoke } from './data/host';

type AppInfoState = { kind: 'loading' } | { kind: 'info'; info: unknown } | { kind: 'error'; text: string };

export default function App() {
  const [state, setState] = useState<AppInfoState>({ kind: 'loading' });

  useEffect(() => {
    let live = true;
    invoke('get_app_info').then(
      (info) => live && setState({ kind: 'info', info }),
      (error: unknown) => live && setState({ kind: 'error', text: errorText(error) }),
    );
    return () => {
      live = false;
    };
  }, []);

  return (
    <main className="min-h-screen bg-slate-50 p-8 text-slate-800">
      <h1 className="mb-6 text-3xl font-bold">زلفورا 2026</h1>
      {state.kind === 'loading' && <p>جاري تهيئة زلفورا...</p>}
      {state.kind === 'info' && (
        <pre id="app-info" dir="ltr" className="rounded-lg bg-white p-4 font-mono text-sm shadow">
          {JSON.stringify(state.info, null, 2)}
        </pre>
      )}
      {state.kind === 'error' && (
        <pre id="app-error" dir="ltr" className="rounded-lg bg-red-50 p-4 font-mono text-sm text-red-700 shadow">
          {state.text}
        </pre>
      )}
    </main>
  );
}
