// The interface kit. Features import from 'brenmoor-ui'.
export {};

// Utilities, icons, pickers, editor, data and menus
export * from './utils';
