// Records exchanged with the back-end, as its commands answer them.

export interface AnnotationPointInfo {
  x: number;
  y: number;
}

export interface AnnotationInfo {
  id: string;
  mode: string;
  pageIndex: number;
  points: AnnotationPointInfo[];
  measurement: number;
  label: string;
  segmentLabels?: string[] | null;
  perimeterLabel?: string | null;
  color?: string | null;
  name?: string | null;
  note?: string | null;
  text?: string | null;
  filled?: boolean | null;
  strokeStyle?: string | null;
  strokeWidth?: number | null;
  doubleArrow?: boolean | null;
  arrowStart?: boolean | null;
  arrowEnd?: boolean | null;
  markup?: boolean | null;
  hideSegments?: boolean | null;
  diameter?: boolean | null;
  closed?: boolean | null;
  cloud?: boolean | null;
  scaleXamlToMm?: number | null;
}

export interface DocumentInfo {
  id: string;
  page_count: number;
  title: string | null;
  author: string | null;
  description: string | null;
  source_path?: string;
  warning?: string;
  annotations: AnnotationInfo[];
}

export interface LayerInfo {
  name: string;
  visible: boolean;
  color: string | null;
}

export interface ScaleFactorInfo {
  xaml_to_mm: number;
  paper_unit_label: string;
  paper_scale: number;
  width_mm: number;
  height_mm: number;
}

export interface SignatureInfo {
  signer_name: string | null;
  organization: string | null;
  timestamp: string | null;
  valid: boolean;
  validity_reason: string | null;
  cert_valid_from: string | null;
  cert_valid_until: string | null;
  algorithm: string | null;
  /** The signature part's name, in the records get_signatures lists. */
  part_name?: string;
}

/** One signature's verification; the back-end sends null for every text it could not read. */
export interface VerificationReport {
  signature_id: string;
  /** The signature part's name: what pairs a report with a listed signature. */
  part_name: string;
  valid: boolean | null;
  reason: string;
  signed_info_ok: boolean | null;
  object_digest_ok: boolean | null;
  cert_valid_at_signing: boolean | null;
  signing_time: string | null;
  algorithm: string | null;
  signer_name: string | null;
  signer_organization: string | null;
  cert_valid_from: string | null;
  cert_valid_until: string | null;
  legacy_algorithm: boolean;
  cert_version: number | null;
  cert_serial_hex: string | null;
  cert_signature_algorithm: string | null;
  cert_hash_algorithm: string | null;
  issuer_common_name: string | null;
  issuer_organization: string | null;
  public_key_algorithm: string | null;
  public_key_bits: number | null;
}

export interface ReaderInfo {
  name: string;
  has_token: boolean;
}

export interface CertificateInfo {
  label: string;
  subject: string;
  issuer: string;
  serial: string;
  valid_from: string;
  valid_until: string;
  is_qualified: boolean;
  /** The subject's organization, read from the certificate's name fields. */
  signer_organization: string | null;
}

export interface GeometryFontJson {
  fam: string;
  url: string;
}

export type GeometryPrimJson =
  | { t: 'shape'; sp: [number, number][][]; stroke: string | null; sw: number; dash: number[]; fill: string | null; bbox: [number, number, number, number] }
  | { t: 'text'; x: number; y: number; s: string; fs: number; fill: string; fam: string; rot: number }
  | { t: 'image'; url: string; m: [number, number, number, number, number, number]; bbox: [number, number, number, number] }
  | { t: 'clip'; sp: [number, number][][]; eo?: boolean; bbox: [number, number, number, number] }
  | { t: 'clipEnd' };

export interface PageGeometryJson {
  width: number;
  height: number;
  prims: GeometryPrimJson[];
  fonts: GeometryFontJson[];
}

export type PageSize = [number, number];

export interface ComparePagesSvg {
  svg_a: string;
  svg_b: string;
  page_a_name: string;
  page_b_name: string;
  page_a_size: PageSize;
  page_b_size: PageSize;
  file_a_name: string;
  file_b_name: string;
}

export interface ComparePagesGeometry {
  geom_a: PageGeometryJson;
  geom_b: PageGeometryJson;
  page_a_name: string;
  page_b_name: string;
  page_a_size: PageSize;
  page_b_size: PageSize;
  file_a_name: string;
  file_b_name: string;
}

export interface ComparePagePair {
  page_a_name: string | null;
  page_b_name: string | null;
  page_a_size: PageSize | null;
  page_b_size: PageSize | null;
}

export interface CompareDocumentPairs {
  pairs: ComparePagePair[];
  file_a_name: string;
  file_b_name: string;
}
