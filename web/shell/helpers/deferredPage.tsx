// A page whose code is kept out of the start-up script: start-up parses only
// what the splash, the login and the store need, and every page is fetched in
// the background right after (`preload`), well before anyone can open it.
import { Suspense, type ComponentType } from 'react';

export interface DeferredPage<P extends object> {
  /** The page; drawn at once when its code is there, else as soon as it arrives. */
  Page: ComponentType<P>;
  /** Starts fetching the page's code (once); answers when it is there. */
  preload: () => Promise<unknown>;
}

export function deferredPage<P extends object>(load: () => Promise<ComponentType<P>>): DeferredPage<P> {
  let loaded: ComponentType<P> | undefined;
  let loading: Promise<ComponentType<P>> | undefined;
  const preload = () => (loading ??= load().then((component) => (loaded = component)));

  function Loaded(props: P) {
    // Suspends until the code is there: the boundary draws the page when the promise settles.
    if (!loaded) throw preload();
    const Component = loaded;
    return <Component {...props} />;
  }
  // Always inside the same boundary, so a page drawn before and after its code came is one page.
  function Page(props: P) {
    return (
      <Suspense fallback={null}>
        <Loaded {...props} />
      </Suspense>
    );
  }
  return { Page, preload };
}
