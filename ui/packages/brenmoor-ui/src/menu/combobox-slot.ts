// Where a window's combobox lives: the window provides the place, and the first component that opens a
// combobox makes the manager there, so its code comes with the views and editors that use it.
import { getContext, hasContext, setContext } from 'svelte';

const COMBOBOX_CONTEXT = Symbol.for('brenmoor-ui.combobox');

export interface ComboboxSlot {
	manager?: unknown;
}

export function provideComboboxSlot(): void {
	setContext<ComboboxSlot>(COMBOBOX_CONTEXT, {});
}

export function comboboxSlot(): ComboboxSlot | undefined {
	return hasContext(COMBOBOX_CONTEXT) ? getContext<ComboboxSlot>(COMBOBOX_CONTEXT) : undefined;
}
