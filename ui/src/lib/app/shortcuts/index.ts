export * from './shortcut-parser';
export * from './shortcut-display';
export * from './shortcut-manager';
export { installKeyboardShortcutHandler } from './keyboard-shortcut-handler';
