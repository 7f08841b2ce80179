export interface RadioOption<V = string> {
	value: V;
	label: string;
	icon?: string;
	description?: string;
	disabled?: boolean;
}

/** The enabled option one step away from `value`, wrapping; from an unknown value, the first or last enabled one. */
export function moveRadio<V>(options: readonly RadioOption<V>[], value: V | undefined, direction: 1 | -1): RadioOption<V> | undefined {
	const enabled = options.filter((o) => !o.disabled);
	if (enabled.length === 0) return undefined;
	const index = enabled.findIndex((o) => o.value === value);
	if (index < 0) return direction === 1 ? enabled[0] : enabled[enabled.length - 1];
	return enabled[(index + direction + enabled.length) % enabled.length];
}
