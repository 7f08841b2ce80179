// Which clicks inside a derived result open its configuration.
const OWN_BEHAVIOUR = 'a, button, input, select, textarea, [role="button"]';

/** True unless the click landed on an interactive element inside the result. */
export function opensDerivedConfiguration(target: EventTarget | null, result: Element): boolean {
	const el = target instanceof Element ? target : null;
	const own = el?.closest(OWN_BEHAVIOUR);
	return !(own && own !== result && result.contains(own));
}

export const derivedActionLabel = (kind: 'formula' | 'rollup', name: string) => (kind === 'formula' ? `Edit ${name} formula` : `Configure ${name} rollup`);
