export * from './money';
export * from './conversion';
export * from './allocation';
export * from './balances';
export * from './aging';
export * from './dates';
export * from './templates';
export * from './notifications';
