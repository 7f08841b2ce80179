export { default as KitIcon } from './icon/KitIcon.svelte';
export { KitGlyphs } from './glyphs';

export { default as Button } from './buttons/Button.svelte';
export { default as ButtonGroup } from './buttons/ButtonGroup.svelte';
export { default as ButtonDropdown } from './buttons/ButtonDropdown.svelte';
export { default as ButtonCheckbox } from './buttons/ButtonCheckbox.svelte';
export type { ButtonVariant, ButtonSize, ButtonGroupItem } from './buttons/types';
export { dropdownMenuPoint } from './buttons/dropdown-position';

export { default as TextInput } from './inputs/TextInput.svelte';
export { default as Textarea } from './inputs/Textarea.svelte';
export { default as NumberInput } from './inputs/NumberInput.svelte';
export { default as Checkbox } from './inputs/Checkbox.svelte';
export { default as CheckboxToggle } from './inputs/CheckboxToggle.svelte';
export { default as StatusCheckbox } from './inputs/StatusCheckbox.svelte';
export { default as RadioGroup } from './inputs/RadioGroup.svelte';
export { default as Select } from './inputs/Select.svelte';
export { default as Slider } from './inputs/Slider.svelte';
export { default as StarRating } from './inputs/StarRating.svelte';
export { default as FormField } from './inputs/FormField.svelte';
export type { StatusCheckboxStateDef } from './inputs/status-checkbox';
export type { RadioOption } from './inputs/radio-group';
export type { SelectOption, SelectOptionGroup, SelectItem } from './inputs/select';
export type { SliderTick } from './inputs/slider';
export type { FormFieldControlAttributes } from './inputs/form-field';

export { default as Badge } from './display/Badge.svelte';
export { default as CollapsibleSection } from './display/CollapsibleSection.svelte';
export { default as EmptyState } from './display/EmptyState.svelte';
export { default as Kbd } from './display/Kbd.svelte';
export { default as ProgressBar } from './display/ProgressBar.svelte';
export { default as Skeleton } from './display/Skeleton.svelte';
export { default as JsonTree } from './display/JsonTree.svelte';
export { formatKey } from './display/kbd';
export type { BadgeColor, BadgeSize, CollapsibleExtraButton } from './display/types';
