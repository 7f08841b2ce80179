export { default as SettingsSection } from './SettingsSection.svelte';
export { default as SettingsRow } from './SettingsRow.svelte';
export { default as SettingsToggleRow } from './SettingsToggleRow.svelte';
export { default as SettingsSelectRow } from './SettingsSelectRow.svelte';
export { default as SettingsRadioGroup } from './SettingsRadioGroup.svelte';
export { default as SettingsTextRow } from './SettingsTextRow.svelte';
export { default as SettingsPathRow } from './SettingsPathRow.svelte';
