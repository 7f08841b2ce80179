// The metadata registry as a pane's columns read it: providers with their fields, and the folder's profile.
import type { MetadataRegistry, DirectoryMetadataProfile as RegistryProfile } from '$lib/plugins/metadata-registry';
import type { FileFacts, MetadataProvider } from '$lib/plugins/types';
import type { FileEntry } from '../file-entry';
import { EMPTY_PROFILE, type DirectoryMetadataProfile, type MetadataProviderInfo } from '../view-model/metadata-columns';

export function metadataProviderInfo(provider: MetadataProvider): MetadataProviderInfo {
	const policy = provider.columnPolicy;
	return {
		id: provider.id,
		name: provider.name,
		priority: provider.priority ?? 0,
		schemaFields: (provider.schema?.fields ?? []).map((f) => ({
			key: f.key,
			label: f.label ?? null,
			type: f.type,
			format: f.format ?? null,
			rawKey: f.rawKey ?? null,
			icon: f.icon ?? null,
			html: f.format === 'html'
		})),
		columnPolicy: policy && {
			mode: policy.autoVisible,
			defaultVisibleFields: policy.defaultVisibleFields,
			requiresValueSampling: policy.requiresValueSampling
		}
	};
}

export function columnProfile(profile: RegistryProfile): DirectoryMetadataProfile {
	return {
		path: profile.path,
		fileCount: profile.fileCount,
		sampledCount: profile.sampledCount,
		providers: Object.fromEntries(
			profile.providers.map((p) => [
				p.providerId,
				{
					matchedFiles: p.matchedFiles,
					ratio: p.ratio,
					columnMenuFields: p.fields,
					valueSampledCount: p.valueSampledFiles ?? null,
					valueMatchedCount: p.valueMatchedFiles ?? null
				}
			])
		)
	};
}

/**
 * Publishes the cheap profile at once and the value-sampled one when it is ready,
 * the latter only while `stillShown` holds for the path.
 */
export function publishMetadataProfile(
	registry: MetadataRegistry,
	path: string,
	files: readonly FileEntry[],
	publish: (profile: DirectoryMetadataProfile) => void,
	stillShown: () => boolean
): Promise<void> {
	if (path === '') {
		publish(EMPTY_PROFILE);
		return Promise.resolve();
	}
	const facts = files as unknown as readonly FileFacts[];
	const cheap = registry.getDirectoryMetadataProfile(facts, { path });
	publish(columnProfile(cheap));
	const sampling = cheap.providers.some((p) => registry.getProvider(p.providerId)?.columnPolicy?.requiresValueSampling);
	if (!sampling) return Promise.resolve();
	return registry.refineDirectoryMetadataProfile(facts, cheap).then((refined) => {
		if (stillShown()) publish(columnProfile(refined));
	});
}
