// The messages of one form, held beside its fields. Forms set `noValidate`:
// the web view's own bubbles would be silent in our window and English besides.
import { useCallback, useRef, useState } from 'react';
import { hasProblems, type Problems } from './fieldRules';

/**
 * The messages of one form. `show` puts a check's answer beside the fields
 * and, when something is wrong, moves focus to the first wrong field;
 * it answers true when nothing is wrong. `clear` drops a field's message once
 * the user changes it.
 */
export function useFieldMessages<K extends string>() {
  const [messages, setMessages] = useState<Problems<K>>({});
  const formRef = useRef<HTMLFormElement>(null);
  const show = useCallback((problems: Problems<K>): boolean => {
    setMessages(problems);
    if (!hasProblems(problems)) return true;
    setTimeout(() => formRef.current?.querySelector<HTMLElement>('[aria-invalid="true"]')?.focus(), 0);
    return false;
  }, []);
  const clear = useCallback((key: K | string) => setMessages((old) => (old[key as K] ? { ...old, [key]: undefined } : old)), []);
  return { messages, show, clear, formRef };
}

/**
 * A form whose page checks some fields again on saving and refuses them in
 * its own toast: the messages are shown beside the fields first, and the
 * form goes on to `submit` unless a problem lies in a field saving does not
 * check (`checkedOnSave` lists those it does).
 */
export function useCheckedForm<K extends string>(check: () => Problems<K>, checkedOnSave: readonly NoInfer<K>[], submit: () => void) {
  const checks = useFieldMessages<K>();
  const onSubmit = () => {
    const problems = check();
    checks.show(problems);
    const stops = (Object.keys(problems) as K[]).some((key) => problems[key] && !checkedOnSave.includes(key));
    if (!stops) submit();
  };
  return { ...checks, onSubmit };
}
