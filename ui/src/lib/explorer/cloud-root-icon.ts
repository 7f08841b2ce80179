// The icon of a listing row that is a cloud location's own folder: drawn with the first rows.
import { normalizeForCompare, SystemIcons } from 'brenmoor-ui';

export const CLOUD_PROVIDER_ICONS: Readonly<Record<string, string>> = {
	'iCloud Drive': SystemIcons.icloudDrive,
	'Google Drive': SystemIcons.googleDrive,
	OneDrive: SystemIcons.oneDrive,
	Dropbox: SystemIcons.dropbox,
	'Proton Drive': SystemIcons.protonDrive
};

export function cloudIcon(provider: string | undefined): string {
	return (provider && Object.hasOwn(CLOUD_PROVIDER_ICONS, provider) && CLOUD_PROVIDER_ICONS[provider]) || SystemIcons.cloud;
}

const samePath = (a: unknown, b: string) => typeof a === 'string' && a !== '' && normalizeForCompare(a) === normalizeForCompare(b);

/**
 * The provider icon for a listing row that is exactly a cloud location's folder; none otherwise, so the
 * row keeps its normal folder icon.
 */
export function cloudRootListingIcon(
	entry: { path: string; is_dir?: boolean },
	locations: readonly { path: string; provider?: string }[] | undefined
): string | undefined {
	if (!entry.is_dir || !locations) return undefined;
	const location = locations.find((c) => samePath(c.path, entry.path));
	return location ? cloudIcon(location.provider) : undefined;
}
