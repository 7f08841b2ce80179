export interface StatusCheckboxStateDef {
	key: string;
	label: string;
	icon?: string;
	/** A state with a colour is drawn filled. */
	color?: string;
}

export const DEFAULT_STATUS_STATES: readonly StatusCheckboxStateDef[] = Object.freeze([
	{ key: 'unchecked', label: 'Unchecked' },
	{ key: 'indeterminate', label: 'Indeterminate', icon: 'mdi:minus', color: 'var(--accent-primary)' },
	{ key: 'checked', label: 'Checked', icon: 'brenmoor-mono:check', color: 'var(--accent-primary)' }
]);

/**
 * The key after one activation. A plain activation toggles between the first and the last
 * state; with Ctrl or Cmd it walks every state in order. Null when there are no states.
 */
export function nextStatusKey(states: readonly StatusCheckboxStateDef[], activeKey: string | null | undefined, cycle: boolean): string | null {
	if (states.length === 0) return null;
	const index = states.findIndex((s) => s.key === activeKey);
	if (index < 0) return states[0].key;
	if (cycle) return states[(index + 1) % states.length].key;
	return index === states.length - 1 ? states[0].key : states[states.length - 1].key;
}
