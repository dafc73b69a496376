/*
 * Converts the VXI-11 messages and their C++ fields to and from XDR, one routine serving both
 * directions. The order of the operands is the order on the wire, so moving one changes the
 * format. Each && chain stops at the first field that fails, so a message whose decoding returns
 * FALSE may be partly filled.
 */
#include "Vxi11Protocol.h"

namespace meter::vxi11 {
namespace {

// Variable-length opaque data, or a string: a length, then the bytes padded to four.
bool_t xdrBytes(XDR *xdrs, std::string *data)
{
    // Encoding sends this length; decoding overwrites it with the one received.
    u_int size = static_cast<u_int>(data->size());
    if (!xdr_u_int(xdrs, &size))
        return FALSE;
    if (xdrs->x_op == XDR_DECODE) {
        // Checked before the resize, so a received length cannot force a huge allocation; exactly
        // maxData still passes.
        if (size > maxData)
            return FALSE;
        data->resize(size);
    }
    // An empty string is complete after its length. Five bytes take twelve on the wire: four of
    // length, five of data, three of padding.
    return size == 0 || xdr_opaque(xdrs, data->data(), size);
}

bool_t xdrBool(XDR *xdrs, bool *value)
{
    // XDR works on bool_t, an int, so a bool cannot be handed to it by address.
    bool_t wire = *value ? TRUE : FALSE;
    if (!xdr_bool(xdrs, &wire))
        return FALSE;
    *value = wire != FALSE;
    return TRUE;
}

} // namespace

bool_t xdrCreateLinkParms(XDR *xdrs, CreateLinkParms *parms)
{
    return xdr_int32_t(xdrs, &parms->clientId) && xdrBool(xdrs, &parms->lockDevice) &&
           xdr_u_int32_t(xdrs, &parms->lockTimeout) && xdrBytes(xdrs, &parms->device);
}

bool_t xdrCreateLinkResp(XDR *xdrs, CreateLinkResp *resp)
{
    return xdr_int32_t(xdrs, &resp->error) && xdr_int32_t(xdrs, &resp->link) && xdr_u_short(xdrs, &resp->abortPort) &&
           xdr_u_int32_t(xdrs, &resp->maxRecvSize);
}

bool_t xdrWriteParms(XDR *xdrs, WriteParms *parms)
{
    return xdr_int32_t(xdrs, &parms->link) && xdr_u_int32_t(xdrs, &parms->ioTimeout) &&
           xdr_u_int32_t(xdrs, &parms->lockTimeout) && xdr_int32_t(xdrs, &parms->flags) &&
           xdrBytes(xdrs, &parms->data);
}

bool_t xdrWriteResp(XDR *xdrs, WriteResp *resp)
{
    return xdr_int32_t(xdrs, &resp->error) && xdr_u_int32_t(xdrs, &resp->size);
}

bool_t xdrReadParms(XDR *xdrs, ReadParms *parms)
{
    return xdr_int32_t(xdrs, &parms->link) && xdr_u_int32_t(xdrs, &parms->requestSize) &&
           xdr_u_int32_t(xdrs, &parms->ioTimeout) && xdr_u_int32_t(xdrs, &parms->lockTimeout) &&
           xdr_int32_t(xdrs, &parms->flags) && xdr_char(xdrs, &parms->termChar);
}

bool_t xdrReadResp(XDR *xdrs, ReadResp *resp)
{
    return xdr_int32_t(xdrs, &resp->error) && xdr_int32_t(xdrs, &resp->reason) && xdrBytes(xdrs, &resp->data);
}

bool_t xdrLink(XDR *xdrs, int32_t *link)
{
    return xdr_int32_t(xdrs, link);
}

bool_t xdrError(XDR *xdrs, int32_t *error)
{
    return xdr_int32_t(xdrs, error);
}

bool_t xdrMapping(XDR *xdrs, Mapping *mapping)
{
    return xdr_u_int32_t(xdrs, &mapping->program) && xdr_u_int32_t(xdrs, &mapping->version) &&
           xdr_u_int32_t(xdrs, &mapping->protocol) && xdr_u_int32_t(xdrs, &mapping->port);
}

bool_t xdrPort(XDR *xdrs, uint32_t *port)
{
    return xdr_u_int32_t(xdrs, port);
}

} // namespace meter::vxi11
