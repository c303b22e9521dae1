export * from './appContext';
export { AppProvider, pageStoreDeps, type AppProviderProps } from './AppProvider';
export { useApp, AppContext } from './useApp';
export {
  BUSINESS_COLLECTIONS,
  createAppStore,
  entityLabelOf,
  initialAppState,
  sortAuditNewestFirst,
  type AppStore,
  type AppStoreDeps,
} from './appStore';
export { FACTORY_CURRENCIES, FACTORY_RULES, factoryTemplates } from './factoryDefaults';
