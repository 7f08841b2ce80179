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

/**
 * The paired Property's name, from the target's schema, else from its property list (a schema may
 * come without its properties); "Unavailable paired Property" when neither names it.
 */
export async function loadPairedPropertyName(
	channel: { invoke<T>(name: string, args?: Record<string, unknown>): Promise<T> },
	targetCollection: string | null | undefined,
	propertyId: string | null | undefined
): Promise<string> {
	if (!targetCollection || !propertyId) return UNAVAILABLE_PAIRED_PROPERTY;
	const schema = await channel.invoke<{ properties?: unknown[] }>('get_workspace_schema_cmd', { path: targetCollection }).catch(() => null);
	const named = pairedPropertyName(schema, propertyId);
	if (named !== UNAVAILABLE_PAIRED_PROPERTY) return named;
	const properties = await channel.invoke<unknown[]>('get_properties_cmd', { workspacePath: targetCollection }).catch(() => null);
	return pairedPropertyName({ properties: Array.isArray(properties) ? properties : [] }, propertyId);
}
