export * from './types';
export * from './newsFeed';
export * from './updates';
