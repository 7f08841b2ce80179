// The choices of the Relation direction and deletion dialogs.
export type KeepSide = 'this' | 'counterpart' | 'none';

/** "Delete {name} only" keeps the paired Property; "Delete both Properties" keeps nothing. */
export const deleteTwoWayKeep = (choice: 'only' | 'both'): KeepSide => (choice === 'only' ? 'counterpart' : 'none');

export const UNAVAILABLE_PAIRED_PROPERTY = 'Unavailable paired Property';

/** The paired Property's name in the target's schema; "Unavailable paired Property" when it is not there. */
export function pairedPropertyName(schema: { properties?: unknown[] } | null | undefined, propertyId: string | null | undefined): string {
	const found = (schema?.properties ?? []).find((p) => (p as { id?: unknown })?.id === propertyId) as { displayName?: string; name?: string } | undefined;
	return (propertyId && (found?.displayName?.trim() || found?.name?.trim())) || UNAVAILABLE_PAIRED_PROPERTY;
}
