export * from './color';
export * from './calendar';
export * from './time';
export { default as ColorPicker } from './ColorPicker.svelte';
export { default as DatePicker } from './DatePicker.svelte';
export { default as DatePickerAdvanced } from './DatePickerAdvanced.svelte';
export { default as TimePicker } from './TimePicker.svelte';
